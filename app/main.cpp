// botmarch: the game's one executable, windowed or headless.
#include <cstdio>

#include "options.h"
#include "session.h"
#include "windowed.h"

int main(int argc, char** argv) {
  bm::Options options;
  std::string error;
  if (!bm::parseOptions(argc, argv, options, &error)) {
    std::fprintf(stderr, "botmarch: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(bm::usageText(), stdout);
    return 0;
  }
  if (!options.headless) return bm::runWindowed(options);

  bm::Session session(options);
  if (!session.start(&error)) {
    std::fprintf(stderr, "botmarch: %s\n", error.c_str());
    return 2;
  }
  long long frames = options.frames.value_or(600);
  for (long long i = 0; i < frames; ++i) session.frame(options.dt);
  if (!session.finish(&error)) {
    std::fprintf(stderr, "botmarch: %s\n", error.c_str());
    return 1;
  }
  // A level that failed to load during play was reported when it happened; the run still
  // played to its end on the old level, but it is not a success.
  return session.failedLevelLoads() > 0 ? 1 : 0;
}
