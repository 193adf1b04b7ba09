// The window in a browser: the page's canvas ("#canvas", SDL's emscripten video driver). It has
// the CSS size the page gives it, and SDL follows that size when the page changes it; its
// drawable has the device's pixel ratio on top. The page's refreshes pace the frames
// (frame_loop_web.cpp), and WebGL2 is the only GL there is.
#include <SDL.h>

#include <string>

#include "platform/render/window.h"
#include "platform/render/window_platform.h"

namespace bm {

namespace window_platform {

Result<> startVideo() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return refusal(std::string("SDL could not start on the page's canvas: ") + SDL_GetError());
  return {};
}

std::optional<PixelSize> systemWindowSize(SDL_Window*) { return std::nullopt; }

// Every frame is shown on a refresh of the page already; SDL's swap interval would set the
// timing of the frame loop, which is the loop's own business.
bool waitForRefresh() { return true; }

}  // namespace window_platform

bool Window::onlyGles() { return true; }

}  // namespace bm
