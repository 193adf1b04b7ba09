#include "army/canvas_controller.h"

#include "platform/engine.h"

namespace bm {

// The load happens at the end of the frame, so the rest of this frame still runs on the old
// level. A level loaded from a file outside the level list has index -1: winning it goes on to
// level 0, the game's first, as winning the last level does; failing it loads its file again.
void CanvasController::Win() {
  int i = Levels::currentIndex();
  int n = Levels::count();
  Levels::load(i < n - 1 ? i + 1 : 0);
}

void CanvasController::Fail() { Levels::reload(); }

}  // namespace bm
