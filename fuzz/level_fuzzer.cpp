// Fuzz target: the bytes as a level file, then as a template file, each loaded by the engine
// through its real path (a file read by path, on the game's project, templates and models).
// What loads is played for a while, physics and the game's components included, so that data
// which passes the checks but is odd still gets run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

constexpr int kFrames = 45;  // long enough for every component's first calls and physics steps

// A level whose one object is a clone of the template being fuzzed.
constexpr char kTemplateUser[] = R"({"objects": [{"template": "fuzz_input", "name": "Fuzzed"}]})";

void playLevel(const std::string& path) {
  bm::fuzz::Run run;
  if (!run.engine().loadLevelFile(path)) return;
  for (int i = 0; i < kFrames; ++i) run.frame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  playLevel(bm::fuzz::writeScratch("levels/fuzz_input.json", data, size));
  bm::fuzz::writeScratch("templates/fuzz_input.json", data, size);
  static const std::string user = bm::fuzz::writeScratch(
      "levels/fuzz_template_user.json", reinterpret_cast<const uint8_t*>(kTemplateUser), sizeof kTemplateUser - 1);
  playLevel(user);
  return 0;
}
