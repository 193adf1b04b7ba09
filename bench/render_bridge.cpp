// What the scene bridge alone costs a frame: the levels of the list played in a window on the
// game's own frame loop (the windowed game of app/), and after each frame a second SceneView of
// the benchmark's own builds that frame's draw list again, timed by itself (the renderer does
// not draw it). Optionally the army starts with many more robots (the level's army with its
// starting rows raised), so that the scene holds thousands of objects that draw nothing
// themselves and components that are not drawn (rows, slot holders, colliders, controllers).
// Needs a display (a virtual X server will do).
//
//   bench_render_bridge [--levels 0,1,...] [--robots N] [--frames F] [--warmup W] [--repetitions R]
//
// Prints a markdown table: per level the median over the repetitions of the mean build time
// per frame, its minimum, the slowest single build (median over the repetitions), the scene's
// objects and what the draw list held at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/windowed.h"
#include "harness.h"
#include "platform/engine.h"
#include "platform/project.h"
#include "platform/render/draw_list.h"
#include "platform/render/scene_view.h"
#include "platform/render/window.h"

#ifndef BOTMARCH_CONTENT_DIR
#define BOTMARCH_CONTENT_DIR "content"
#endif

using namespace bm;

namespace {

struct BenchOptions {
  std::vector<int> levels = {0, 4, 7};
  int robots = 0;  // 0: the level's own army
  int frames = 300;
  int warmup = 30;
  int repetitions = 3;
};

struct Run {
  double meanUs = 0.0, maxUs = 0.0;
  size_t objects = 0, models = 0, texts = 0, ui = 0;
};

/// A copy of level `index` whose army starts with `robots` robots (rows of 8); "" when it
/// cannot be written.
std::string levelWithArmy(int index, int robots) {
  Project project;
  if (!loadProject(std::string(BOTMARCH_CONTENT_DIR) + "/project.json", project)) return "";
  if (index < 0 || index >= static_cast<int>(project.levels.size())) return "";
  std::ifstream in(project.resolve(project.levels[static_cast<size_t>(index)]));
  nlohmann::json level = nlohmann::json::parse(in, nullptr, false);
  if (level.is_discarded()) return "";
  for (auto& o : level["objects"])
    if (o.value("template", "") == "army") o["overrides"][""]["PlayerRobot"]["startRow"] = (robots + 7) / 8;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_render_bridge_" + std::to_string(index) + ".json")).string();
  std::ofstream out(path);
  out << level.dump();
  return out.good() ? path : "";
}

bool playLevel(const BenchOptions& b, int level, Run& run) {
  Options o;
  o.level = level;
  if (b.robots > 0) {
    o.levelFile = levelWithArmy(level, b.robots);
    if (o.levelFile.empty()) return false;
    o.level = -1;
  }
  o.dt = 1.f / 60.f;
  o.dtGiven = true;
  o.mute = true;
  WindowedGame game(o);
  if (game.start() != 0) return false;
  Engine& engine = game.engine();
  SceneView view(game.renderer(), engine.project());
  draw::DrawList list;
  double total = 0.0;
  for (int f = 0; f < b.warmup + b.frames; ++f) {
    if (game.frame() == WindowedGame::FrameEnd::Quit) break;
    const auto t0 = std::chrono::steady_clock::now();
    view.build(engine, list, 1.f / 60.f);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    game.present();
    if (f < b.warmup) continue;
    total += us;
    run.maxUs = std::max(run.maxUs, us);
  }
  run.meanUs = total / std::max(b.frames, 1);
  run.objects = engine.objectCount();
  run.models = list.models.size();
  run.texts = list.texts.size();
  run.ui = list.ui.size();
  game.finish();
  return true;
}

std::vector<int> readList(const std::string& s) {
  std::vector<int> out;
  for (size_t at = 0; at < s.size();) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    out.push_back(std::atoi(s.substr(at, comma - at).c_str()));
    at = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions b;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "bench_render_bridge: %s needs a value\n", a.c_str());
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--levels") {
      b.levels = readList(v);
    } else if (a == "--robots") {
      b.robots = std::max(0, std::atoi(v.c_str()));
    } else if (a == "--frames") {
      b.frames = std::max(1, std::atoi(v.c_str()));
    } else if (a == "--warmup") {
      b.warmup = std::max(0, std::atoi(v.c_str()));
    } else if (a == "--repetitions") {
      b.repetitions = std::max(1, std::atoi(v.c_str()));
    } else {
      std::fprintf(stderr, "bench_render_bridge: unknown option %s (see bench/render_bridge.cpp)\n", a.c_str());
      return 2;
    }
  }
  std::printf(
      "| level | army | bridge, us a frame (median) | min | slowest frame, us | objects | models | labels | UI items "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (int level : b.levels) {
    std::vector<double> mean, slowest;
    Run last;
    for (int r = 0; r < b.repetitions; ++r) {
      Run run;
      if (!playLevel(b, level, run)) {
        std::fprintf(stderr, "bench_render_bridge: level %d could not be played (no display?)\n", level);
        return 1;
      }
      mean.push_back(run.meanUs);
      slowest.push_back(run.maxUs);
      last = run;
    }
    std::printf("| %d | %s | %.0f | %.0f | %.0f | %zu | %zu | %zu | %zu |\n", level,
                b.robots > 0 ? std::to_string(b.robots).c_str() : "its own", bench::medianOf(mean), bench::minOf(mean),
                bench::medianOf(slowest), last.objects, last.models, last.texts, last.ui);
    std::fflush(stdout);
  }
  return 0;
}
