// The army marching headless on the real frame loop, with physics on and every robot's
// trigger collider in the world.
//
// For 1,000, 5,000 and 10,000 robots (5 starting rows of 8 scaled up to 125, 625 and 1,250
// rows of 8) on a straight track long enough for the whole column, the army steers left and
// right while it marches. After a second of warm-up, 600 frames of 1/60 s are timed. Each
// army runs in its own child process, so that its peak memory is its own.
//
// Printed per army: milliseconds per frame in total and split into the per-frame calls
// (the army, and every robot's idle check), the routines (each row's following step) and
// physics (the fixed steps: colliders synced to their moved objects, the step, notifications),
// plus the time to build the level and the process's peak resident memory.
//
//   bench_army_march [frames [robots]]   (600 frames; all three armies unless a count is given)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_components.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/physics.h"
#include "platform/project.h"

#ifndef BOTMARCH_CONTENT_DIR
#define BOTMARCH_CONTENT_DIR "content"
#endif

using namespace bm;

namespace {

constexpr float kDt = 1.f / 60.f;

/// A level of one straight track with the army at its head and its column of rows behind.
nlohmann::json marchLevel(int rows, int frames) {
  const float start = 4.f + 2.f * static_cast<float>(rows - 1) + 1.f;  // clear of the Loop rule
  const float length = start + 5.f * kDt * static_cast<float>(frames + 120) + 20.f;
  using J = nlohmann::json;
  J army = {{"type", "PlayerRobot"}, {"trackPath", "Track"}, {"endOfPathInstruction", "Stop"},
            {"distanceTravelled", start}, {"robotObj", "Army/Leader/Model"}, {"robot", "Army/Leader"},
            {"robotPerRow", 8}, {"startRow", rows}, {"joystick", "Canvas/Joystick"}, {"leftBorder", -3},
            {"rightBorder", 3}, {"singleRobot", "robot"}, {"mask", J::array({"SoldierGroup"})},
            {"robotMaterials", J::array({"RobotBlue", "RobotVisor"})}, {"particles", "Finish Effect"},
            {"light", "LightRig"}, {"robotSizeText", "Army/Leader/CountDisplay/Badge/Count"},
            {"failPanel", "Canvas/FailPanel"}, {"winPanel", "Canvas/WinPanel"}, {"deathMat", "RobotDead"},
            {"_skinnedMeshRenderer", "Army/Leader/Model"}, {"_animator", "Army/Leader/Model"}};
  J leader = {{"name", "Leader"},
              {"children", J::array({{{"name", "Model"},
                                      {"components", J::array({{{"type", "Animator"}, {"flags", J::array({"Idle", "Die"})}},
                                                               {{"type", "SkinnedMeshRenderer"}, {"model", "robot"}}})}},
                                     {{"name", "CountDisplay"},
                                      {"children", J::array({{{"name", "Badge"},
                                                              {"children", J::array({{{"name", "Count"},
                                                                                      {"components", J::array({{{"type", "WorldText"}}})}}})}}})}}})}};
  J objects = J::array();
  objects.push_back({{"name", "Track"}, {"components", J::array({{{"type", "TrackPath"}, {"points", J::array({J::array({0, 0, 0}), J::array({0, 0, length})})}}})}});
  objects.push_back({{"name", "LightRig"}});
  // The ground under the road, as the levels have it: robots standing on it are tested against it.
  objects.push_back({{"name", "Ground"}, {"layer", "Ground"}, {"position", J::array({0, -0.5, length / 2})},
                     {"components", J::array({{{"type", "BoxCollider"}, {"size", J::array({60, 1, length + 40})}}})}});
  objects.push_back({{"name", "Finish Effect"}, {"active", false}, {"components", J::array({{{"type", "Effect"}}})}});
  objects.push_back({{"name", "Army"}, {"components", J::array({army})}, {"children", J::array({leader})}});
  objects.push_back({{"name", "Canvas"},
                     {"components", J::array({{{"type", "Canvas"}}, {{"type", "CanvasController"}}})},
                     {"children", J::array({{{"name", "Joystick"}, {"components", J::array({{{"type", "FloatingJoystick"}}})}},
                                            {{"name", "WinPanel"}, {"active", false}},
                                            {{"name", "FailPanel"}, {"active", false}}})}});
  return {{"name", "March"}, {"objects", objects}};
}

long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int runArmy(int robots, int frames) {
  registerAllComponents();
  Engine engine;
  if (Result<> r = loadProject(std::string(BOTMARCH_CONTENT_DIR) + "/project.json", engine.project()); !r) {
    std::fprintf(stderr, "%s\n", r.message().c_str());
    return 1;
  }
  PhysicsSystem physics(engine);
  const int rows = robots / 8;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_army_march_" + std::to_string(getpid()) + ".json")).string();
  std::ofstream(path) << marchLevel(rows, frames).dump();
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  if (Result<> r = engine.loadLevelFile(path); !r) {
    std::fprintf(stderr, "%s\n", r.message().c_str());
    return 1;
  }
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::remove(path.c_str());

  Input::state().joystickScripted = true;
  auto steer = [](int f) { Input::state().joystickValue = std::sin(static_cast<float>(f) / 40.f); };
  for (int f = 0; f < 60; ++f) {
    steer(f);
    engine.frame(kDt);
  }
  engine.setProfiling(true);
  auto t1 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    steer(60 + f);
    engine.frame(kDt);
  }
  const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  const FrameProfile& p = engine.profile();
  const double n = static_cast<double>(p.frames);
  std::printf("%6d robots %5d rows | frame %7.3f ms | per-frame calls %6.3f | routines %6.3f | physics %6.3f"
              " (%.2f steps/frame) | other %5.3f | load %7.1f ms | peak %6.1f MB\n",
              robots, rows, totalMs / n, p.updateMs / n, p.routinesMs / n, p.physicsMs / n,
              static_cast<double>(p.physicsSteps) / n,
              (p.startMs + p.lateMs + p.drawMs + p.endOfFrameMs + p.deferredMs) / n, loadMs,
              static_cast<double>(peakResidentKb()) / 1024.0);
  std::fflush(stdout);
  engine.unloadScene();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  std::printf("army march, %d timed frames of 1/60 s after 60 of warm-up (times are wall clock, one core)\n", frames);
  std::vector<int> armies = {1000, 5000, 10000};
  if (argc > 2) armies = {std::max(8, std::atoi(argv[2]))};
  for (int robots : armies) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) _exit(runArmy(robots, frames));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the run with %d robots failed\n", robots);
      return 1;
    }
  }
  return 0;
}
