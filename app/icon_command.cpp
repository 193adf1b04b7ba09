// botmarch icon PNG [--size WxH]: the game's icon, a close-up of one of the army's robots on a
// plain bright background. The scene is content/scenes/icon.json (the camera, the light and a
// robot made from the army's own template); the game's renderer draws it in a window, so the
// icon shows the robot exactly as the game does.
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "session.h"
#include "tool_cli.h"
#include "tools.h"

#ifdef BOTMARCH_HAS_FRONTEND
#include "platform/render/renderer.h"
#include "platform/render/scene_view.h"
#include "platform/render/window.h"
#endif

namespace bm {

int runIcon(int argc, char** argv) {
  CLI::App app("botmarch icon: draws the game's icon (one of the army's robots, close up) into a PNG, in a window.",
               "botmarch icon");
  std::string out, size = "256x256", contentDir;
  app.add_option("png", out, "the PNG to write");
  app.add_option("--size", size, "the picture's size in pixels, WxH (default 256x256)");
  app.add_option("--content", contentDir, "folder holding project.json");
  if (std::optional<int> done = parseToolCommandLine(app, argc, argv)) return *done;
  if (out.empty()) return refuseToolCommandLine(app, "needs the PNG to write, as in \"botmarch icon icon.png\"");
  // The size is read as the game reads its window size, with the same ranges and messages.
  std::vector<std::string> words{"botmarch", "--size", size};
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  Result<Options> parsed = parseOptions(static_cast<int>(args.size()), args.data(), Executable::Game);
  if (!parsed) return refuseToolCommandLine(app, parsed.message().c_str());
  Options run = *parsed;
#ifndef BOTMARCH_HAS_FRONTEND
  std::fputs("botmarch icon: this build has no window support\n", stderr);
  return 1;
#else

  if (contentDir.empty()) {
    Result<std::string> found = defaultContentDir();
    if (!found) {
      std::fprintf(stderr, "botmarch icon: %s\n", found.message().c_str());
      return 2;
    }
    contentDir = *found;
  }
  Window window;
  if (Result<> opened = window.open(run.width, run.height, false, "botmarch icon"); !opened) {
    std::fprintf(stderr, "botmarch icon: cannot open a window: %s\n", opened.message().c_str());
    return 1;
  }
  run.headless = true;  // the session plays no window of its own: this one draws
  run.contentDir = contentDir;
  run.levelFile = contentDir + "/scenes/icon.json";
  Session session(run);
  if (Result<> started = session.start(); !started) {
    std::fprintf(stderr, "botmarch icon: %s\n", started.message().c_str());
    return 2;
  }
  Renderer renderer;
  if (Result<> ready = renderer.init(window); !ready) {
    std::fprintf(stderr, "botmarch icon: cannot start the renderer: %s\n", ready.message().c_str());
    return 1;
  }
  // Half a second of play lets the robot settle into its idle pose, the same on every run.
  SceneView view(renderer, session.engine().project());
  draw::DrawList list;
  constexpr int kFrames = 30;
  for (int i = 0; i < kFrames; ++i) {
    session.frame(run.dt);
    view.build(session.engine(), list, run.dt);
  }
  list.sky.gradient = false;  // the camera's clear colour alone: an icon wants a plain ground
  renderer.draw(list);
  if (Result<> written = renderer.writePng(out); !written) {
    std::fprintf(stderr, "botmarch icon: %s\n", written.message().c_str());
    return 2;
  }
  return 0;
#endif
}

}  // namespace bm
