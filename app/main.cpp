// botmarch: the game's executable, windowed or headless. Built a second time as
// botmarch-headless (BOTMARCH_HEADLESS_ONLY): the same headless run, without the window path
// and the window, sound and GPU libraries it needs.
#include <cstdio>
#include <string_view>

#include "options.h"
#include "session.h"
#include "tools.h"
#ifndef BOTMARCH_HEADLESS_ONLY
#include "windowed.h"
#endif

namespace {
#ifdef BOTMARCH_HEADLESS_ONLY
constexpr bm::Executable kExecutable = bm::Executable::HeadlessOnly;
#else
constexpr bm::Executable kExecutable = bm::Executable::Game;
#endif
}  // namespace

int main(int argc, char** argv) {
  // The designer's tools are subcommands: the first word names them.
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "check") return bm::runCheck(argc - 1, argv + 1);
#if defined(BOTMARCH_HEADLESS_ONLY) || defined(__EMSCRIPTEN__)
  // These draw with the desktop's libraries (cairo; a window of their own).
  constexpr const char* kSelf = kExecutable == bm::Executable::HeadlessOnly ? "botmarch-headless" : "botmarch";
  if (command == "preview") {
    std::fprintf(
        stderr, "%s: preview needs the full botmarch (it draws with cairo, which this executable leaves out)\n", kSelf);
    return 2;
  }
  if (command == "icon") {
    std::fprintf(stderr, "%s: icon needs the full botmarch (it draws in a window)\n", kSelf);
    return 2;
  }
#else
  if (command == "preview") return bm::runPreview(argc - 1, argv + 1);
  if (command == "icon") return bm::runIcon(argc - 1, argv + 1);
#endif
  bm::Result<bm::Options> parsed = bm::parseOptions(argc, argv, kExecutable);
  if (!parsed) {
    std::fprintf(stderr, "botmarch: %s\n", parsed.message().c_str());
    return 2;
  }
  const bm::Options& options = *parsed;
  if (options.help) {
    std::fputs(bm::usageText(kExecutable), stdout);
    return 0;
  }
#ifndef BOTMARCH_HEADLESS_ONLY
  if (!options.headless) return bm::runWindowed(options);
#endif

  bm::Session session(options);
  if (bm::Result<> started = session.start(); !started) {
    std::fprintf(stderr, "botmarch: %s\n", started.message().c_str());
    return 2;
  }
  // The autopilot without --frames plays the level to its end (or to a cap, should it never end).
  constexpr long long kAutoplayFrameCap = 100000;
  const long long frames = session.frameLimit().value_or(options.autoplay ? kAutoplayFrameCap : 600);
  for (long long i = 0; i < frames; ++i) {
    session.frame(options.dt);
    if (options.autoplay && !options.frames && session.autoplayEnded()) break;
  }
  if (bm::Result<> finished = session.finish(); !finished) {
    std::fprintf(stderr, "botmarch: %s\n", finished.message().c_str());
    return 1;
  }
  // A level that failed to load during play was reported when it happened; the run still
  // played to its end on the old level, but it is not a success.
  return session.failedLevelLoads() > 0 ? 1 : 0;
}
