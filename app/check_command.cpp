// botmarch check FILE...: each level loaded as a run loads it, then the level checks.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "army/level_check.h"
#include "platform/engine.h"
#include "platform/level_loader.h"
#include "session.h"
#include "tool_cli.h"
#include "tools.h"

namespace bm {

namespace {

/// Whether `file` is one of the project's listed levels (the same file, however it is named).
bool inLevelList(const Project& project, const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::weakly_canonical(file, ec);
  if (ec) return false;
  for (const std::string& level : project.levels)
    if (fs::weakly_canonical(project.resolve(level), ec) == self && !ec) return true;
  return false;
}

/// The problems of one file, each a line "file: place: reason"; a file that does not load is
/// its load error alone.
std::vector<std::string> checkFile(const std::string& file, const std::string& contentDir) {
  Options run;
  run.headless = true;
  run.levelFile = file;
  run.contentDir = contentDir;
  Session session(run);
  if (Result<> started = session.start(); !started) return {started.message()};
  Result<LevelData> data = readLevelFile(file);
  if (!data) return {data.error().message()};
  LevelCheckSettings settings;
  settings.listed = inLevelList(session.engine().project(), file);
  std::vector<std::string> lines;
  for (const Error& problem : checkLevel(session.engine(), data->root, settings)) lines.push_back(problem.message());
  return lines;
}

}  // namespace

int runCheck(int argc, char** argv) {
  CLI::App app("botmarch check: loads each level file as a run does and checks it against the game's rules.",
               "botmarch check");
  std::vector<std::string> files;
  std::string contentDir;
  app.add_option("files", files, "level files");
  app.add_option("--content", contentDir, "folder holding project.json");
  if (std::optional<int> done = parseToolCommandLine(app, argc, argv)) return *done;
  if (files.empty())
    return refuseToolCommandLine(app, "needs at least one level file, as in \"botmarch check level.json\"");
  bool clean = true;
  for (const std::string& file : files)
    for (const std::string& line : checkFile(file, contentDir)) {
      std::printf("%s\n", line.c_str());
      clean = false;
    }
  std::fflush(stdout);
  return clean ? 0 : 2;
}

}  // namespace bm
