// The browser's frame loop: the page's refreshes (requestAnimationFrame) run the steps. A step
// cannot wait, so a lower frame rate skips refreshes instead: every second one for 30 frames
// a second on a 60 Hz display.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/render/frame_loop.h"

namespace bm {

namespace {

/// The refresh rate the frame rates are counted against; browsers do not tell it.
constexpr double kRefreshRate = 60.0;

struct RunningLoop {
  FrameLoop loop;
  int refreshesPerFrame = 1;
};

/// Refreshes between frames for `frameRate` frames a second (0: every refresh).
int refreshesFor(int frameRate) {
  if (frameRate <= 0) return 1;
  return std::max(1, static_cast<int>(std::lround(kRefreshRate / frameRate)));
}

void runStep(void* arg) {
  auto* running = static_cast<RunningLoop*>(arg);
  const FrameRequest asked = running->loop.step();
  if (asked.goOn) {
    const int refreshes = refreshesFor(asked.frameRate);
    if (refreshes != running->refreshesPerFrame) {
      emscripten_set_main_loop_timing(EM_TIMING_RAF, refreshes);
      running->refreshesPerFrame = refreshes;
    }
    return;
  }
  emscripten_cancel_main_loop();
  std::unique_ptr<RunningLoop> ended(running);
  const int status = ended->loop.finish();
  ended.reset();  // the game goes before the program ends
  emscripten_force_exit(status);
}

}  // namespace

int runFrameLoop(FrameLoop loop) {
  auto* running = new RunningLoop{std::move(loop)};
  // 0 frames a second: on the page's refreshes. Not an endless loop of our own: this returns,
  // and so does main; the runtime stays for the steps.
  emscripten_set_main_loop_arg(runStep, running, 0, 0);
  return 0;
}

bool playerCanQuit() { return false; }

}  // namespace bm
