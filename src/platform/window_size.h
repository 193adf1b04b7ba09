#pragma once
// How big a window really is. SDL keeps its own idea of a window's size, and it can be wrong:
// a window asked to fill the screen under an X server without a window manager stays at the
// size it was opened with, while SDL reports the whole screen. The window system's own answer
// (where one can be had) is then the truth, and the drawable, the UI and the pointer must all
// follow it.
#include <optional>

namespace bm {

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct WindowGeometry {
  PixelSize drawable;  // pixels the renderer draws into, and the UI is laid out in
  // Window points (mouse positions) times these give drawable pixels.
  float pointScaleX = 1.f, pointScaleY = 1.f;
};

/// `sdlPoints` and `sdlPixels` are SDL's window size and drawable size; `systemPoints` is the
/// window system's own size of the window in the same units as SDL's points, when it can be
/// asked. The drawable keeps SDL's pixel density (drawable pixels per point) on the real size.
WindowGeometry windowGeometry(PixelSize sdlPoints, PixelSize sdlPixels, std::optional<PixelSize> systemPoints);

}  // namespace bm
