// The desktop's frame loop: one step after the other, each frame held back to the frame rate
// its step asked for.
#include "platform/render/frame_loop.h"
#include "platform/render/window.h"

namespace bm {

int runFrameLoop(FrameLoop loop) {
  for (;;) {
    const double frameStart = Window::now();
    const FrameRequest asked = loop.step();
    if (!asked.goOn) break;
    if (asked.frameRate > 0) Window::delayUntil(frameStart + 1.0 / asked.frameRate);
  }
  const int status = loop.finish();
  loop = {};
  return status;
}

bool playerCanQuit() { return true; }

}  // namespace bm
