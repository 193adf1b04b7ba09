// The page's callbacks, called on the game's thread (the page's own) between its frames.
#include <emscripten/emscripten.h>

#include "platform/render/host_page.h"

// clang-format off
EM_JS(void, bm_page_status, (int level, const char* title, const char* state, int robots, double frame), {
  if (typeof Module.onGameStatus !== "function") return;
  Module.onGameStatus({level: level, title: UTF8ToString(title), state: UTF8ToString(state), robots: robots,
                       frame: frame});
});

EM_JS(void, bm_page_first_frame, (), {
  if (typeof Module.onFirstFrame === "function") Module.onFirstFrame();
});
// clang-format on

namespace bm {

namespace {

// The strings are the ones the page compares against, so changing one changes what its callback
// receives.
const char* stateName(GameStatus::State state) {
  switch (state) {
    case GameStatus::State::Won:
      return "won";
    case GameStatus::State::Failed:
      return "failed";
    // Shares the final return, which also gives a value outside the enum a valid name.
    case GameStatus::State::Playing:
      break;
  }
  return "playing";
}

}  // namespace

// The frame count goes over as a double, JavaScript's own number type, exact up to 2^53. The
// string pointers need to last only for the call, since the script copies them with UTF8ToString.
void tellPageStatus(const GameStatus& status) {
  bm_page_status(status.level, status.title.c_str(), stateName(status.state), status.robots,
                 static_cast<double>(status.frame));
}

void tellPageFirstFrame() { bm_page_first_frame(); }

}  // namespace bm
