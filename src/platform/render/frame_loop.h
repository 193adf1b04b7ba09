#pragma once
// The frame loop of the windowed game, one backend a platform behind one function. On the
// desktop it is a plain loop that paces itself (frame_loop_desktop.cpp). In a browser the page
// runs one step on each of its refreshes, and the function that starts the loop returns at once
// (frame_loop_web.cpp): whatever the steps use must live on the heap, owned by the loop.
#include <functional>

namespace bm {

/// What one frame's step asks of the loop.
struct FrameRequest {
  bool goOn = true;  // false: that was the last frame; the loop ends and runs its finish
  /// Frames a second wanted from now on; 0: as many as the display shows (its refresh where
  /// frames wait for it, as fast as they come otherwise).
  int frameRate = 0;
};

struct FrameLoop {
  /// Runs one frame (shown when it returns).
  std::function<FrameRequest()> step;
  /// Runs once, after the last step, and gives the exit status. The loop then drops both
  /// functions, and with them what they hold.
  std::function<int()> finish;
};

/// Runs `loop.step` once a frame until it asks to stop, then `loop.finish`. On the desktop this
/// returns finish's status once all has run. In a browser it returns 0 at once and the page's
/// refreshes run the steps; after the finish the program ends with finish's status.
int runFrameLoop(FrameLoop loop);

/// The player may end the game from inside it (Escape): on the desktop that closes the window.
/// In a browser the game ends when the player leaves the page, so there it is false.
bool playerCanQuit();

}  // namespace bm
