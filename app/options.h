#pragma once
#include <optional>
#include <string>

namespace bm {

struct Options {
  bool headless = false;
  std::optional<int> level;
  std::string levelFile;
  std::optional<long long> frames;  // headless default: 600
  float dt = 1.f / 60.f;
  bool dtGiven = false;
  std::string inputScript;
  std::string reportPath;
  std::string dumpPath;
  std::string contentDir;
  unsigned long long seed = 1;
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool mute = false;
  std::string screenshotPath;
  bool help = false;
  bool autoplay = false;  // the autopilot steers; headless without --frames: until the level ends
};

/// Which executable reads the command line: `botmarch` (window, or headless with --headless)
/// or `botmarch-headless`, built without the window, sound and GPU libraries, which always runs
/// headless. The latter reads a command line as `botmarch --headless` followed by it: the same
/// checks and messages ("--headless excludes --size"), with --headless itself changing nothing.
enum class Executable { Game, HeadlessOnly };

/// Parses the command line; false with a message for a wrong one.
bool parseOptions(int argc, char** argv, Options& out, std::string* error, Executable exe = Executable::Game);
const char* usageText(Executable exe = Executable::Game);

}  // namespace bm
