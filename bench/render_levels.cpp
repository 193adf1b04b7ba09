// Plays every level of the level list in a window, on the game's own frame loop (the windowed
// game of app/, frame by frame), and measures what drawing a frame costs: building the draw
// list, the renderer's draw, the swap, with glFinish so that the time is the rasteriser's.
// Needs a display (a virtual X server will do).
//
//   bench_render_levels [--levels 0,1,...] [--frames F] [--warmup W] [--repetitions R]
//                       [--size WxH] [--aa none|fxaa|msaa] [--samples N] [--shadow-size S]
//                       [--no-shadows] [--input LEVEL:SCRIPT]... [--table FILE] [--title TEXT]
//                       [Google Benchmark flags]
//
// Each repetition loads the level afresh, plays W frames unmeasured, then F frames at a fixed
// 1/60 s with the joystick at rest, or steered by the input script given for that level. A
// repetition's figure is its mean drawing time per frame; the table gives the median and the minimum over the
// repetitions, the frames per second that the median allows, the 95th percentile of single frames, the game's own time
// per frame (simulation, outside the drawing), the processor time of all threads per frame (the rasteriser's included:
// less sensitive to other work on the machine than the clock) and what the renderer drew per frame.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/windowed.h"
#include "platform/engine.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace bm;

namespace {

struct BenchOptions {
  std::vector<int> levels = {0, 1, 2, 3, 4, 5};
  int frames = 600;
  int warmup = 30;
  int repetitions = 3;
  int width = 540, height = 960;
  std::string aa;      // empty: the renderer's default
  int samples = 0;     // MSAA samples, 0: the renderer's default
  int shadowSize = 0;  // 0: the renderer's default
  bool shadows = true;
  std::string table;
  std::string title = "Drawing the levels";
  std::map<int, std::string> inputs;  // level -> input script (steering)
};

// One repetition of one level.
struct Run {
  double drawMs = 0.0;  // mean per frame
  double p95Ms = 0.0;   // 95th percentile of single frames
  double gameMs = 0.0;  // the rest of the frame: simulation, per-frame calls
  double cpuMs = 0.0;   // processor time of every thread (the rasteriser's too) per frame
  double drawCalls = 0.0, triangles = 0.0, models = 0.0;
};

struct LevelResult {
  std::string file;
  std::vector<Run> runs;
};

BenchOptions gOptions;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
std::map<int, LevelResult> gResults;
std::string gDevice, gAntiAliasing;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Plays one level once; false (with the benchmark marked as failed) if the game cannot start.
bool playLevel(int level, Run& run, std::string& file) {
  Options o;
  o.level = level;
  o.dt = 1.f / 60.f;
  o.dtGiven = true;
  o.mute = true;
  o.width = gOptions.width;
  o.height = gOptions.height;
  if (auto it = gOptions.inputs.find(level); it != gOptions.inputs.end()) o.inputScript = it->second;
  WindowedGame game(o);
  Renderer& renderer = game.renderer();
  if (gOptions.shadowSize > 0) renderer.setShadowMapSize(gOptions.shadowSize);
  if (gOptions.aa == "none") renderer.setAntiAliasing(AntiAliasing::None);
  if (gOptions.aa == "fxaa") renderer.setAntiAliasing(AntiAliasing::Fxaa);
  if (gOptions.aa == "msaa") renderer.setAntiAliasing(AntiAliasing::Msaa, gOptions.samples);
  renderer.setShadowsAllowed(gOptions.shadows);
  if (game.start() != 0) return false;
  Engine& engine = game.engine();
  file = engine.levelFile();
  gDevice = renderer.deviceName();
  gAntiAliasing = renderer.antiAliasingName();

  // Time the drawing inside the frame loop: the draw hook (draw list and renderer) and the swap.
  double drawn = 0.0;
  const std::function<void()> draw = engine.drawHook;
  engine.drawHook = [&] {
    const double t0 = Window::now();
    draw();
    renderer.finish();
    drawn += Window::now() - t0;
  };
  std::vector<double> frameMs;
  double drawTotal = 0.0, frameTotal = 0.0;
  const int total = gOptions.warmup + gOptions.frames;
  double cpuStart = 0.0;
  for (int f = 0; f < total; ++f) {
    if (f == gOptions.warmup) cpuStart = cpuSeconds();
    drawn = 0.0;
    const double t0 = Window::now();
    if (game.frame() == WindowedGame::FrameEnd::Quit) break;
    const double t1 = Window::now();
    game.present();
    renderer.finish();
    const double t2 = Window::now();
    if (f < gOptions.warmup) continue;
    const double draw = drawn + (t2 - t1);
    frameMs.push_back(draw * 1000.0);
    drawTotal += draw;
    frameTotal += t2 - t0;
    const RenderStats& st = renderer.stats();
    run.drawCalls += st.drawCalls;
    run.triangles += static_cast<double>(st.triangles);
    run.models += st.modelsDrawn;
  }
  const double cpuUsed = cpuSeconds() - cpuStart;
  engine.drawHook = draw;
  game.finish();
  const auto n = static_cast<double>(std::max<size_t>(frameMs.size(), 1));
  run.drawMs = drawTotal * 1000.0 / n;
  run.gameMs = (frameTotal - drawTotal) * 1000.0 / n;
  run.cpuMs = cpuUsed * 1000.0 / n;
  run.drawCalls /= n;
  run.triangles /= n;
  run.models /= n;
  std::sort(frameMs.begin(), frameMs.end());
  if (!frameMs.empty()) run.p95Ms = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 95 / 100)];
  return true;
}

void benchLevel(benchmark::State& state, int level) {
  for (auto _ : state) {
    Run run;
    std::string file;
    // A virtual X server now and then refuses a connection while it is busy: try again.
    bool played = false;
    for (int attempt = 0; attempt < 3 && !played; ++attempt) {
      if (attempt > 0) Window::delayUntil(Window::now() + 0.5);
      run = Run{};
      played = playLevel(level, run, file);
    }
    if (!played) {
      state.SkipWithError("the windowed game could not start (no display?)");
      return;
    }
    state.SetIterationTime(run.drawMs / 1000.0);
    state.counters["fps"] = run.drawMs > 0.0 ? 1000.0 / run.drawMs : 0.0;
    state.counters["draw_calls"] = run.drawCalls;
    state.counters["triangles"] = run.triangles;
    LevelResult& r = gResults[level];
    r.file = file;
    r.runs.push_back(run);
  }
}

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

bool writeTable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "## %s\n\n", gOptions.title.c_str());
  std::fprintf(
      f,
      "Written by `bench_render_levels`: %dx%d window, %s, %d cores available to the process, "
      "anti-aliasing: %s, shadows %s%s; each level played %d frames at 1/60 s after %d unmeasured, "
      "%s, %d repetitions. A frame's drawing is the draw list, the renderer's draw and "
      "the swap, up to glFinish. Measured on a shared machine: other work may have slowed some runs.\n\n",
      gOptions.width, gOptions.height, gDevice.c_str(), availableCores(), gAntiAliasing.c_str(),
      gOptions.shadows ? "on" : "off",
      gOptions.shadows && gOptions.shadowSize > 0 ? (" (" + std::to_string(gOptions.shadowSize) + " map)").c_str() : "",
      gOptions.frames, gOptions.warmup, gOptions.inputs.empty() ? "joystick at rest" : "steered by input scripts",
      gOptions.repetitions);
  std::fprintf(f,
               "| level | file | drawing, ms (median) | min | frames/s (median) | 95th pct frame, ms | game, ms "
               "| processor, ms | draw calls | triangles | models in view |\n");
  std::fprintf(f, "|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& [level, r] : gResults) {
    std::vector<double> draw, p95, game, cpu, calls, tris, models;
    for (const Run& run : r.runs) {
      draw.push_back(run.drawMs);
      p95.push_back(run.p95Ms);
      game.push_back(run.gameMs);
      cpu.push_back(run.cpuMs);
      calls.push_back(run.drawCalls);
      tris.push_back(run.triangles);
      models.push_back(run.models);
    }
    const double med = median(draw);
    const std::string file = r.file.substr(r.file.find_last_of('/') + 1);
    std::fprintf(f, "| %d | %s | %.1f | %.1f | %.0f | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f |\n", level, file.c_str(),
                 med, *std::min_element(draw.begin(), draw.end()), med > 0 ? 1000.0 / med : 0.0, median(p95),
                 median(game), median(cpu), median(calls), median(tris), median(models));
  }
  return std::fclose(f) == 0;
}

// Takes this benchmark's own flags out of argv, leaving Google Benchmark's.
bool parseOwnFlags(int& argc, char** argv) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "bench_render_levels: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--levels") {
      gOptions.levels.clear();
      std::string list = value();
      for (size_t at = 0; at < list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        gOptions.levels.push_back(std::atoi(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    } else if (a == "--frames") {
      gOptions.frames = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--warmup") {
      gOptions.warmup = std::max(0, std::atoi(value().c_str()));
    } else if (a == "--repetitions") {
      gOptions.repetitions = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--size") {
      if (std::sscanf(value().c_str(), "%dx%d", &gOptions.width, &gOptions.height) != 2) return false;
    } else if (a == "--aa") {
      gOptions.aa = value();
      if (gOptions.aa != "none" && gOptions.aa != "fxaa" && gOptions.aa != "msaa") return false;
    } else if (a == "--samples") {
      gOptions.samples = std::atoi(value().c_str());
    } else if (a == "--shadow-size") {
      gOptions.shadowSize = std::atoi(value().c_str());
    } else if (a == "--no-shadows") {
      gOptions.shadows = false;
    } else if (a == "--input") {
      const std::string v = value();
      const size_t colon = v.find(':');
      if (colon == std::string::npos) return false;
      gOptions.inputs[std::atoi(v.substr(0, colon).c_str())] = v.substr(colon + 1);
    } else if (a == "--table") {
      gOptions.table = value();
    } else if (a == "--title") {
      gOptions.title = value();
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parseOwnFlags(argc, argv)) {
    std::fputs("bench_render_levels: a wrong value (see the comment at the top of bench/render_levels.cpp)\n", stderr);
    return 2;
  }
  for (int level : gOptions.levels)
    benchmark::RegisterBenchmark(("level/" + std::to_string(level)).c_str(), benchLevel, level)
        ->Iterations(1)
        ->Repetitions(gOptions.repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gResults.empty()) return 1;
  if (!gOptions.table.empty() && !writeTable(gOptions.table)) {
    std::fprintf(stderr, "bench_render_levels: cannot write %s\n", gOptions.table.c_str());
    return 1;
  }
  return 0;
}
