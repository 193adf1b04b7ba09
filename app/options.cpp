#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bm {

const char* usageText() {
  return R"(botmarch: lead a robot army along the track.

Usage: botmarch [options]

Without --headless the game opens a window and plays from the first level.

  --headless             run without a window, sound or GPU (for tests and tools)
  --level N              start at level N of the project's level list (default 0)
  --level-file PATH      start with a level file that need not be in the level list
  --frames N             stop after N frames (headless default 600; windowed: run until closed)
  --dt SECONDS           fixed frame time (headless default 1/60; windowed default: real time)
  --input PATH           input script: joystick, pointer, "Mouse X", keys and button presses
                         by frame (see docs/input-script.md)
  --report PATH          write a JSON summary of the run at the end ("-" = standard output)
  --dump-scene PATH      write every scene object with its components' fields at the end, as JSON
  --content DIR          folder holding project.json (default: the game's content folder, or
                         the BOTMARCH_CONTENT environment variable)
  --seed N               seed of the game's random numbers (default 1); every level load
                         starts that level's draws afresh from it
  --size WxH             window size in pixels (default 540x960, portrait)
  --fullscreen           fill the screen
  --mute                 no sound
  --screenshot PATH      windowed: write a PNG of the last frame (with --frames N) and exit
  --help                 show this text

Exit status: 0 when the run completed, 1 when the game failed at run time (a level that could
not be loaded during play, no display for a window), 2 for a wrong command line or wrong data.
)";
}

bool parseOptions(int argc, char** argv, Options& o, std::string* error) {
  auto need = [&](int& i, std::string_view flag, std::string& value) {
    if (i + 1 >= argc) {
      *error = std::string(flag) + " needs a value";
      return false;
    }
    value = argv[++i];
    return true;
  };
  auto toInt = [&](const std::string& s, long long& out, std::string_view flag) {
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || out < 0) {
      *error = std::string(flag) + " needs a whole number from 0, got \"" + s + "\"";
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--level") {
      if (!need(i, a, v) || !toInt(v, n, a)) return false;
      o.level = static_cast<int>(n);
    } else if (a == "--level-file") {
      if (!need(i, a, o.levelFile)) return false;
    } else if (a == "--frames") {
      if (!need(i, a, v) || !toInt(v, n, a)) return false;
      o.frames = n;
    } else if (a == "--dt") {
      if (!need(i, a, v)) return false;
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(d > 0.0) || d > 1.0) {
        *error = "--dt needs seconds above 0 and at most 1, got \"" + v + "\"";
        return false;
      }
      o.dt = static_cast<float>(d);
      o.dtGiven = true;
    } else if (a == "--input") {
      if (!need(i, a, o.inputScript)) return false;
    } else if (a == "--report") {
      if (!need(i, a, o.reportPath)) return false;
    } else if (a == "--dump-scene") {
      if (!need(i, a, o.dumpPath)) return false;
    } else if (a == "--content") {
      if (!need(i, a, o.contentDir)) return false;
    } else if (a == "--seed") {
      if (!need(i, a, v) || !toInt(v, n, a)) return false;
      o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--size") {
      if (!need(i, a, v)) return false;
      int w = 0, h = 0;
      char x = 0;
      if (std::sscanf(v.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 8192 || h > 8192) {
        *error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), got \"" + v + "\"";
        return false;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--screenshot") {
      if (!need(i, a, o.screenshotPath)) return false;
    } else {
      *error = "unknown option \"" + std::string(a) + "\" (see --help)";
      return false;
    }
  }
  if (o.level && !o.levelFile.empty()) {
    *error = "--level and --level-file cannot both be given";
    return false;
  }
  return true;
}

}  // namespace bm
