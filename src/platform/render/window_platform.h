#pragma once
// What the window does its own way on each platform: window_desktop.cpp (X11 or Wayland, picked
// from the environment) and window_web.cpp (the page's canvas). window.cpp holds all the rest.
// Only the window's own files include this.
#include <SDL.h>

#include <optional>

#include "platform/result.h"
#include "platform/window_size.h"

namespace bm::window_platform {

/// Starts SDL's video and events on this platform's display. On failure the reason begins
/// with "no display:" when there is no display to open a window on.
Result<> startVideo();

/// The window system's own size of `window`, in SDL's window points, where it can be asked.
std::optional<PixelSize> systemWindowSize(SDL_Window* window);

/// Makes the current context's frames wait for the display's refresh (vsync); true if they do.
bool waitForRefresh();

}  // namespace bm::window_platform
