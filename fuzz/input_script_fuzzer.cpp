// Fuzz target: the bytes as an input script. A script that loads is played on the game's
// first level, applied frame by frame exactly as the headless game applies it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/input_script.h"

namespace {
// The script's own frames are played up to this many: enough for steering, pointer drags and
// presses on the level's buttons, short enough to keep each input quick.
constexpr uint64_t kMaxFrames = 90;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = bm::fuzz::writeScratch("fuzz_input_script.json", data, size);
  bm::InputScript script;
  if (!script.load(path)) return 0;
  bm::fuzz::Run run;
  if (bm::Result<> level = run.engine().loadLevelNow(0); !level) {
    std::fprintf(stderr, "fuzz: %s\n", level.message().c_str());  // the game's own level must load
    std::abort();
  }
  std::vector<std::string> warnings;
  uint64_t frames = std::clamp<uint64_t>(script.lastFrame() + 1, 1, kMaxFrames);
  for (uint64_t i = 0; i < frames; ++i) {
    script.apply(run.engine().time().frameCount + 1, run.engine(), &warnings);
    warnings.clear();  // a press that found no button is a warning of the run, not a fault
    run.frame();
  }
  return 0;
}
