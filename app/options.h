#pragma once
#include <optional>
#include <string>

#include "platform/result.h"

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
  std::string recordPath;  // windowed: the run's input, written as an input script
  bool showFps = false;
  bool help = false;
  bool autoplay = false;  // the autopilot steers; headless without --frames: until the level ends
};

/// Which executable reads the command line: `botmarch` (window, or headless with --headless)
/// or `botmarch-headless`, built without the window, sound and GPU libraries, which always runs
/// headless. The latter reads a command line as `botmarch --headless` followed by it: the same
/// checks and messages ("--headless excludes --size"), with --headless itself changing nothing.
enum class Executable { Game, HeadlessOnly };

/// Parses the command line, or says what is wrong with it (the error has only a reason).
Result<Options> parseOptions(int argc, char** argv, Executable exe = Executable::Game);
const char* usageText(Executable exe = Executable::Game);

}  // namespace bm
