// botmarch preview LEVEL --out PNG: a level drawn from above, without a window or GPU.
#include <charconv>
#include <cstdio>
#include <string>

#include "level_preview.h"
#include "platform/engine.h"
#include "platform/level_loader.h"
#include "platform/output_file.h"
#include "session.h"
#include "tool_cli.h"
#include "tools.h"

namespace bm {

// Turns a level argument into a PNG by starting a headless session without running a frame, then
// drawing the scene as loaded. runPreview checks the command line, calls previewLevel and writes
// the picture only once drawing has succeeded, so a level that fails to load leaves the output
// path untouched.
Result<LevelPicture> previewLevel(const std::string& level, const std::string& contentDir) {
  Options run;
  run.headless = true;
  run.contentDir = contentDir;
  int index = 0;
  const char* end = level.data() + level.size();
  // The whole text must be a number to count as an index: "12" gives level 12, while "12.json"
  // stops at the dot and is taken as a file, as is a number too large for int.
  if (auto [stop, ec] = std::from_chars(level.data(), end, index); ec == std::errc{} && stop == end)
    run.level = index;
  else
    run.levelFile = level;
  Session session(run);
  if (Result<> started = session.start(); !started) return started.error();

  // The level's own name heads the picture; a level without one goes by its file.
  const std::string file = session.engine().levelFile();
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string title = file.substr(file.find_last_of('/') + 1);
  if (Result<LevelData> data = readLevelFile(file);
      data && data->root.contains("name") && data->root["name"].is_string())
    title = data->root["name"].get<std::string>();
  return drawLevelPreview(session.engine(), title);
}

int runPreview(int argc, char** argv) {
  CLI::App app("botmarch preview: draws a level from above into a PNG.", "botmarch preview");
  std::string level, out, contentDir;
  app.add_option("level", level, "a level file, or a number in the project's level list");
  app.add_option("--out", out, "the PNG to write");
  app.add_option("--content", contentDir, "folder holding project.json");
  if (std::optional<int> done = parseToolCommandLine(app, argc, argv)) return *done;
  // Both arguments are optional to CLI11, so their absence is caught here.
  if (level.empty()) return refuseToolCommandLine(app, "needs a level: a level file, or a number in the level list");
  if (out.empty()) return refuseToolCommandLine(app, "needs --out PNG, the picture to write");
  Result<LevelPicture> picture = previewLevel(level, contentDir);
  if (!picture) {
    std::fprintf(stderr, "botmarch preview: %s\n", picture.message().c_str());
    return 2;
  }
  if (Result<> written = writeOutputFile(out, picture->png); !written) {
    std::fprintf(stderr, "botmarch preview: %s\n", written.message().c_str());
    return 2;
  }
  return 0;
}

}  // namespace bm
