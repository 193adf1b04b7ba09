// The window on the desktop: the display the environment names, the X server's own idea of a
// window's size, and sleeping until a frame's time has come.
#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#ifdef BOTMARCH_HAS_X11
#include <X11/Xlib.h>
#endif

#include "platform/render/window.h"
#include "platform/render/window_platform.h"

namespace bm {

namespace window_platform {

Result<> startVideo() {
  // Without a display SDL falls back to a driver that shows nothing ("offscreen", "dummy") or
  // to the console's frame buffer, and the game would play unseen. Unless the user picked
  // drivers on purpose (SDL_VIDEODRIVER), SDL may only try the displays the environment names:
  // X when DISPLAY is set, Wayland when WAYLAND_DISPLAY is.
  auto value = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  const std::string chosen = value("SDL_VIDEODRIVER"), x = value("DISPLAY"), wayland = value("WAYLAND_DISPLAY");
  std::string named;  // the display variables that are set, for the message
  if (chosen.empty()) {
    std::string drivers;
    if (!x.empty()) {
      drivers = "x11";
      named = "DISPLAY=" + x;
    }
    if (!wayland.empty()) {
      drivers += drivers.empty() ? "wayland" : ",wayland";
      named += (named.empty() ? "WAYLAND_DISPLAY=" : " or WAYLAND_DISPLAY=") + wayland;
    }
    if (drivers.empty()) return refusal("no display: DISPLAY and WAYLAND_DISPLAY are not set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::string why = SDL_GetError();
    return refusal(chosen.empty() ? "no display: nothing answers at " + named + " (SDL: " + why + ")"
                                  : "no display: SDL_VIDEODRIVER=" + chosen + " could not start (SDL: " + why + ")");
  }
  return {};
}

std::optional<PixelSize> systemWindowSize(SDL_Window* window) {
#ifdef BOTMARCH_HAS_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes a;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return PixelSize{a.width, a.height};
  }
#else
  (void)window;
#endif
  return std::nullopt;
}

bool waitForRefresh() {
  // Some drivers (a virtual X server among them) refuse a swap interval; we then run unpaced
  // and leave frame pacing to the frame loop.
  return SDL_GL_SetSwapInterval(1) == 0;
}

}  // namespace window_platform

bool Window::onlyGles() { return false; }

void Window::delayUntil(double time) {
  double wait = time - now();
  if (wait <= 0.0) return;
  // Sleep most of the way, then spin the last millisecond: sleeps overshoot by about that.
  if (wait > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(wait - 0.001));
  while (now() < time) std::this_thread::yield();
}

}  // namespace bm
