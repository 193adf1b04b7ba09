// The army marching headless on the real frame loop, with physics on and every robot's
// trigger collider in the world: a Google Benchmark benchmark per army size.
//
// For 1,000, 5,000 and 10,000 robots (5 starting rows of 8 scaled up to 125, 625 and 1,250
// rows of 8) on a straight track long enough for the whole column, the army steers left and
// right while it marches. Each repetition builds the level afresh, runs a second of warm-up,
// then times 600 frames of 1/60 s, one frame an iteration: the benchmark's time is the wall
// clock per frame. Its counters split a frame by the engine's own profile into the per-frame
// calls (the army, and every robot's idle check), the routines (each row's following step) and
// physics (the fixed steps: colliders synced to their moved objects, the step, notifications),
// with the physics steps per frame, the time to build the level, and the army's peak resident
// memory. The repetitions share one process, whose peak is that of every army run in it so far
// and whose memory earlier armies have used, so once per army a process of its own, started
// for that alone, builds the same level and runs the same frames: its peak is the army's peak,
// and its build time that of a level built in fresh memory, as a game's first level is.
//
//   bench_army_march [frames [robots]] [--table FILE [--append]] [--build NAME] [--benchmark_...]
//
// 600 frames and all three armies unless given; 5 repetitions unless --benchmark_repetitions
// says otherwise (=1 for a quick look). --table writes the results as a markdown table (see
// bench/harness.h); docs/army.md says how the committed one is made.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game_components.h"
#include "harness.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/physics.h"
#include "platform/project.h"

#ifndef BOTMARCH_CONTENT_DIR
#define BOTMARCH_CONTENT_DIR "content"
#endif

using namespace bm;

namespace {

constexpr const char* kUsage =
    "usage: bench_army_march [frames [robots]] [--table FILE [--append]] [--build NAME] [--benchmark_...]\n";
constexpr int kWarmUpFrames = 60;
// The hidden first argument of the process that runs one army alone.
constexpr const char* kOwnProcess = "--one-army-alone";

constexpr float kDt = 1.f / 60.f;

/// A level of one straight track with the army at its head and its column of rows behind.
nlohmann::json marchLevel(int rows, int frames) {
  const float start = 4.f + 2.f * static_cast<float>(rows - 1) + 1.f;  // clear of the Loop rule
  const float length = start + 5.f * kDt * static_cast<float>(frames + 120) + 20.f;
  using J = nlohmann::json;
  J army = {{"type", "PlayerRobot"},
            {"trackPath", "Track"},
            {"endOfPathInstruction", "Stop"},
            {"distanceTravelled", start},
            {"robotObj", "Army/Leader/Model"},
            {"robot", "Army/Leader"},
            {"robotPerRow", 8},
            {"startRow", rows},
            {"joystick", "Canvas/Joystick"},
            {"leftBorder", -3},
            {"rightBorder", 3},
            {"singleRobot", "robot"},
            {"mask", J::array({"SoldierGroup"})},
            {"robotMaterials", J::array({"RobotBlue", "RobotVisor"})},
            {"particles", "Finish Effect"},
            {"light", "LightRig"},
            {"robotSizeText", "Army/Leader/CountDisplay/Badge/Count"},
            {"failPanel", "Canvas/FailPanel"},
            {"winPanel", "Canvas/WinPanel"},
            {"deathMat", "RobotDead"},
            {"_skinnedMeshRenderer", "Army/Leader/Model"},
            {"_animator", "Army/Leader/Model"}};
  J leader = {
      {"name", "Leader"},
      {"children",
       J::array({{{"name", "Model"},
                  {"components", J::array({{{"type", "Animator"}, {"flags", J::array({"Idle", "Die"})}},
                                           {{"type", "SkinnedMeshRenderer"}, {"model", "robot"}}})}},
                 {{"name", "CountDisplay"},
                  {"children",
                   J::array({{{"name", "Badge"},
                              {"children", J::array({{{"name", "Count"},
                                                      {"components", J::array({{{"type", "WorldText"}}})}}})}}})}}})}};
  J objects = J::array();
  objects.push_back(
      {{"name", "Track"},
       {"components",
        J::array({{{"type", "TrackPath"}, {"points", J::array({J::array({0, 0, 0}), J::array({0, 0, length})})}}})}});
  objects.push_back({{"name", "LightRig"}});
  // The ground under the road, as the levels have it: robots standing on it are tested against it.
  objects.push_back({{"name", "Ground"},
                     {"layer", "Ground"},
                     {"position", J::array({0, -0.5, length / 2})},
                     {"components", J::array({{{"type", "BoxCollider"}, {"size", J::array({60, 1, length + 40})}}})}});
  objects.push_back({{"name", "Finish Effect"}, {"active", false}, {"components", J::array({{{"type", "Effect"}}})}});
  objects.push_back({{"name", "Army"}, {"components", J::array({army})}, {"children", J::array({leader})}});
  objects.push_back(
      {{"name", "Canvas"},
       {"components", J::array({{{"type", "Canvas"}}, {{"type", "CanvasController"}}})},
       {"children", J::array({{{"name", "Joystick"}, {"components", J::array({{{"type", "FloatingJoystick"}}})}},
                              {{"name", "WinPanel"}, {"active", false}},
                              {{"name", "FailPanel"}, {"active", false}}})}});
  return {{"name", "March"}, {"objects", objects}};
}

/// One army on its march level: the engine with the game's project, physics, and the level.
struct March {
  Engine engine;
  std::unique_ptr<PhysicsSystem> physics;
  double buildMs = 0;
  int frames = 0;  // run so far

  ~March() { engine.unloadScene(); }  // colliders leave the physics world before it goes

  /// The joystick swings left and right as the army marches.
  void frame() {
    Input::state().joystickValue = std::sin(static_cast<float>(frames++) / 40.f);
    engine.frame(kDt);
  }
};

/// Builds the level of `robots` robots for a run of `frames` timed frames, or says why not.
Result<std::unique_ptr<March>> startMarch(int robots, int frames) {
  auto m = std::make_unique<March>();
  if (Result<> r = loadProject(std::string(BOTMARCH_CONTENT_DIR) + "/project.json", m->engine.project()); !r)
    return r.error();
  m->physics = std::make_unique<PhysicsSystem>(m->engine);
  Input::state() = InputState{};
  Input::state().joystickScripted = true;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_army_march_" + std::to_string(getpid()) + ".json")).string();
  std::ofstream(path) << marchLevel(robots / 8, frames).dump();
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  Result<> loaded = m->engine.loadLevelFile(path);
  m->buildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::remove(path.c_str());
  if (!loaded) return loaded.error();
  return m;
}

/// This process's peak resident memory in kB (its VmHWM), or -1 where the system does not say.
/// The parent cannot take it from the child's resource use: a child that the parent starts
/// shares the parent's memory until its program is loaded, and the kernel counts the parent's
/// peak up to that moment as the child's, which after the parent's own armies is an army's worth.
long ownPeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

/// The process started by inOwnProcess: builds the army, runs the warm-up and the timed frames,
/// takes the army down, and prints the time the build took and its peak memory.
int runInOwnProcess(int robots, int frames) {
  Result<std::unique_ptr<March>> started = startMarch(robots, frames);
  if (!started) {
    std::fprintf(stderr, "%s\n", started.message().c_str());
    return 1;
  }
  std::unique_ptr<March> m = std::move(*started);
  for (int f = 0; f < kWarmUpFrames + frames; ++f) m->frame();
  const double buildMs = m->buildMs;
  m.reset();  // a level's teardown is part of its memory's story
  std::printf("%.6f %ld\n", buildMs, ownPeakKb());
  return 0;
}

/// What only a process of its own can tell of an army: its peak resident memory, and how long
/// building the level takes in memory that no earlier army has used.
struct OwnProcess {
  double peakMb = -1;  // -1: the process failed
  double buildMs = -1;
};

/// Starts the benchmark again for the army of `robots` alone, with the frames of a repetition;
/// once per army size.
OwnProcess inOwnProcess(int robots, int frames) {
  static std::map<int, OwnProcess> measured;
  if (auto known = measured.find(robots); known != measured.end()) return known->second;
  std::string robotsText = std::to_string(robots), framesText = std::to_string(frames);
  char* args[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(kOwnProcess), robotsText.data(),
                  framesText.data(), nullptr};
  OwnProcess result;
  int out[2];
  if (pipe(out) != 0) return measured[robots] = result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = 0;
  const bool started = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (started && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    char* rest = nullptr;
    const double buildMs = std::strtod(printed.c_str(), &rest);
    const long peakKb = std::strtol(rest, nullptr, 10);
    if (peakKb > 0) {
      result.buildMs = buildMs;
      result.peakMb = static_cast<double>(peakKb) / 1024.0;
    }
  }
  return measured[robots] = result;
}

void marchBenchmark(benchmark::State& state, int frames) {
  const int robots = static_cast<int>(state.range(0));
  Result<std::unique_ptr<March>> started = startMarch(robots, frames);
  if (!started) {
    state.SkipWithError(started.message().c_str());
    return;
  }
  std::unique_ptr<March> m = std::move(*started);
  for (int f = 0; f < kWarmUpFrames; ++f) m->frame();
  m->engine.setProfiling(true);
  for (auto _ : state) m->frame();
  m->engine.setProfiling(false);

  const FrameProfile& p = m->engine.profile();
  const double n = static_cast<double>(p.frames);
  state.counters["calls_ms"] = p.updateMs / n;
  state.counters["routines_ms"] = p.routinesMs / n;
  state.counters["physics_ms"] = p.physicsMs / n;
  state.counters["other_ms"] = (p.startMs + p.lateMs + p.drawMs + p.endOfFrameMs + p.deferredMs) / n;
  state.counters["steps"] = static_cast<double>(p.physicsSteps) / n;
  state.counters["build_ms"] = m->buildMs;
  m.reset();  // the army goes before its own process runs
  const OwnProcess own = inOwnProcess(robots, frames);
  if (own.peakMb < 0) {
    state.SkipWithError("the army's own process failed");
    return;
  }
  state.counters["peak_MB"] = own.peakMb;
  state.counters["fresh_build_ms"] = own.buildMs;
  state.SetLabel(bench::withThousands(robots) + " robots (" + bench::withThousands(robots / 8) + " rows)");
}

}  // namespace

int main(int argc, char** argv) {
  registerAllComponents();
  if (argc == 4 && std::string(argv[1]) == kOwnProcess) return runInOwnProcess(std::atoi(argv[2]), std::atoi(argv[3]));

  const bench::Flags flags = bench::parseFlags(argc, argv, kUsage, 2);
  const int frames = bench::positionalNumber(flags, 0, 600, 1, "frames");
  std::vector<int> armies = {1000, 5000, 10000};
  if (flags.positional.size() > 1) armies = {bench::positionalNumber(flags, 1, 0, 8, "robots")};
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark("army_march", marchBenchmark, frames);
  b->ArgName("robots")->Iterations(frames)->Unit(benchmark::kMillisecond);
  for (int robots : armies) b->Arg(robots);
  bench::repeated(b, flags);

  bench::Table table;
  table.title = "Army march: milliseconds per frame";
  table.description =
      "`bench_army_march` (bench/army_march.cpp): the army marching headless on the real frame loop, physics "
      "on, every robot's trigger collider in the world, a ground box under the road, the joystick swinging "
      "left and right; " +
      std::to_string(frames) + " timed frames of 1/60 s after " + std::to_string(kWarmUpFrames) +
      " of warm-up, the level built afresh for each repetition. Milliseconds per frame, wall clock: the "
      "whole frame and its parts (the per-frame calls, the routines, physics with its fixed steps); the "
      "time to build the level in the benchmark's process, where earlier repetitions and "
      "armies have used the memory before, and in a process that runs that army alone, with that process's "
      "peak resident memory.";
  table.rowHeading = "army";
  table.columns = {{"frame ms", "", 3, true},
                   {"per-frame calls", "calls_ms", 3, true},
                   {"routines", "routines_ms", 3, true},
                   {"physics", "physics_ms", 3, true},
                   {"steps per frame", "steps", 2, false},
                   {"build the level ms", "build_ms", 1, true},
                   {"build, own process ms", "fresh_build_ms", 1, false},
                   {"peak MB", "peak_MB", 1, false}};
  table.conditions = std::to_string(frames) + " frames";
  return bench::runAndWrite(flags, table);
}
