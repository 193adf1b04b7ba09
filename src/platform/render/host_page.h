#pragma once
// What the game tells the page it plays in, in a browser: the page shows the level's name and
// how play goes, and knows when the game's first picture is up. The page defines the
// callbacks it wants (Module.onGameStatus(status), Module.onFirstFrame()); one it leaves out
// is not called. On the desktop there is no page and both functions do nothing.
#include <string>

namespace bm {

struct GameStatus {
  enum class State { Playing, Won, Failed };
  int level = -1;     // the level's place in the project's list, from 0; -1 for a level file
  std::string title;  // as the game shows it: "Level 2: Gate run", or the name of a level file
  State state = State::Playing;
  int robots = 0;       // the army's size
  long long frame = 0;  // frames run when this was so
};

/// The page's Module.onGameStatus({level, title, state: "playing"|"won"|"failed", robots,
/// frame}).
void tellPageStatus(const GameStatus& status);
/// The page's Module.onFirstFrame(): the first frame is on the screen.
void tellPageFirstFrame();

}  // namespace bm
