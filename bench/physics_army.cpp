// Cost of one physics step with a full army on the march.
//
// 5,000 robots (kinematic trigger capsules, radius 0.25) in rows of 8 at a spacing of 0.6,
// rows 2 apart, all placed one step further forward before every step; 50 static boxes along
// the track that the army runs through; 5 dynamic bodies kept bouncing; 3 sphere queries per
// step, like the army's scans and an enemy looking for robots. Each scenario prints the median,
// 90th percentile and worst time of placing, stepping and querying, in milliseconds; then the
// time to build it all, and what changes the game makes now and then cost per robot.
//
//   bench_physics_army [steps [scenario]]   (500 steps after 50 of warm-up; all scenarios)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/physics/physics_world.h"

using namespace bm;
using namespace bm::phys;

namespace {

constexpr int kRobots = 5000;
constexpr int kPerRow = 8;
constexpr float kSpacing = 0.6f;
constexpr float kRowGap = 2.f;
constexpr float kSpeed = 5.f;  // units per second
constexpr float kStep = 0.02f;

constexpr int kDefault = 0, kRobot = 6, kSoldier = 7, kTank = 8, kBarrier = 9, kGround = 10;

struct Scenario {
  const char* name;
  bool robotsMeetRobots;  // the layer matrix lets Robot meet Robot
  bool groundUnderArmy;   // a slab under the whole army on a layer that meets Robot
  bool capsules;          // robots as capsules (else spheres)
};

struct Figures {
  std::vector<double> place, step, query, total;
  size_t entries = 0, begins = 0, found = 0;
  double setupMs = 0;
  // Microseconds per body for changes made while the army marches.
  double disableEnableUs = 0, layerUs = 0, explodeUs = 0, createUs = 0, destroyUs = 0;
};

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("    %-6s median %7.3f  p90 %7.3f  max %7.3f\n", what, v[v.size() / 2],
              v[v.size() * 9 / 10], v.back());
}

Figures run(const Scenario& s, int steps) {
  std::array<uint32_t, kLayerCount> matrix;
  matrix.fill(~0u);
  if (!s.robotsMeetRobots) matrix[kRobot] &= ~(1u << kRobot);
  auto setupStart = std::chrono::steady_clock::now();
  PhysicsWorld world(matrix);
  const Quat none(1.f, 0.f, 0.f, 0.f);
  const Vec3 one(1.f);

  BodyDesc robot;
  robot.shape = s.capsules ? Shape::Capsule : Shape::Sphere;
  robot.radius = 0.25f;
  robot.height = 1.f;
  robot.center = {0.f, s.capsules ? 0.5f : 0.25f, 0.f};
  robot.isTrigger = true;
  robot.motion = Motion::Kinematic;
  robot.useGravity = false;
  robot.layer = kRobot;
  std::vector<BodyId> robots;
  std::vector<Vec3> at;
  for (int i = 0; i < kRobots; ++i) {
    Vec3 p{kSpacing * float(i % kPerRow) - 2.1f, 0.f, -kRowGap * float(i / kPerRow)};
    robot.user = uint64_t(i + 1);
    robots.push_back(world.create(robot, p, none, one));
    at.push_back(p);
  }
  const float armyLength = kRowGap * float(kRobots / kPerRow);

  // Gates, barriers, obstacles: half of them in the army's way, the rest beside the track.
  BodyDesc block;
  block.shape = Shape::Box;
  block.size = {1.5f, 2.f, 0.5f};
  for (int i = 0; i < 50; ++i) {
    block.layer = i % 5 == 0 ? kBarrier : (i % 5 == 1 ? kTank : kDefault);
    block.isTrigger = i % 5 == 2;  // gates are trigger volumes
    block.user = uint64_t(100000 + i);
    float x = i % 2 == 0 ? 1.2f * float(i % 3 - 1) : (i % 4 == 1 ? 5.f : -5.f);
    world.create(block, {x, 1.f, 20.f * float(i) - armyLength * 0.5f}, none, one);
  }
  if (s.groundUnderArmy) {
    BodyDesc ground;
    ground.shape = Shape::Box;
    ground.size = {12.f, 1.f, armyLength + 400.f};
    ground.layer = kGround;
    ground.user = 200000;
    world.create(ground, {0.f, -0.5f, 0.f}, none, one);
  }
  // A few soldiers for the army's scan to find.
  BodyDesc soldier;
  soldier.shape = Shape::Capsule;
  soldier.radius = 0.3f;
  soldier.layer = kSoldier;
  soldier.motion = Motion::Kinematic;
  for (int i = 0; i < 10; ++i) {
    soldier.user = uint64_t(300000 + i);
    world.create(soldier, {float(i % 5) - 2.f, 1.f, 30.f + float(i)}, none, one);
  }

  // Five thrown bodies, each bouncing on its own static box.
  BodyDesc thrown;
  thrown.shape = Shape::Sphere;
  thrown.radius = 0.25f;
  thrown.motion = Motion::Dynamic;
  thrown.interpolate = true;
  std::vector<BodyId> free;
  for (int i = 0; i < 5; ++i) {
    thrown.user = uint64_t(400000 + i);
    BodyDesc pad;
    pad.shape = Shape::Box;
    pad.size = {3.f, 1.f, 3.f};
    pad.user = uint64_t(410000 + i);
    world.create(pad, {10.f, -0.5f, 10.f * float(i)}, none, one);
    free.push_back(world.create(thrown, {10.f, 3.f, 10.f * float(i)}, none, one));
  }

  Figures f;
  std::vector<uint64_t> hits;
  using Clock = std::chrono::steady_clock;
  world.step(kStep);  // bodies join the world in the first step
  f.setupMs = ms(Clock::now() - setupStart);
  for (int n = -50; n < steps; ++n) {
    auto t0 = Clock::now();
    float advance = kSpeed * kStep;
    for (int i = 0; i < kRobots; ++i) {
      at[size_t(i)].z += advance;
      world.setPose(robots[size_t(i)], at[size_t(i)], none, one);
    }
    if ((n + 50) % 100 == 0)
      for (BodyId b : free) world.setVelocity(b, {0.f, 6.f, 0.f});
    auto t1 = Clock::now();
    world.step(kStep);
    auto t2 = Clock::now();
    const Vec3 head = at[0];
    world.overlapSphere(head, 10.f, 1u << kSoldier, hits);
    size_t found = hits.size();
    world.overlapSphere(head, 15.f, (1u << kTank) | (1u << kBarrier), hits);
    found += hits.size();
    world.overlapSphere(head + Vec3(0.f, 0.f, -10.f), 12.f, 1u << kRobot, hits);
    found += hits.size();
    auto t3 = Clock::now();
    if (n < 0) continue;
    f.place.push_back(ms(t1 - t0));
    f.step.push_back(ms(t2 - t1));
    f.query.push_back(ms(t3 - t2));
    f.total.push_back(ms(t3 - t0));
    f.entries += world.triggerEntries().size();
    f.begins += world.collisionBegins().size();
    f.found += found;
  }

  // Changes that the game makes now and then, each over 500 robots spread through the army,
  // with the step that follows (bodies rejoin the world there) less a usual step.
  constexpr int kChanged = 500;
  std::vector<double> usual = f.step;
  std::nth_element(usual.begin(), usual.begin() + usual.size() / 2, usual.end());
  const double usualStep = usual[usual.size() / 2];
  auto perBody = [&](auto&& change) {
    auto t0 = Clock::now();
    for (int i = 0; i < kChanged; ++i) change(robots[size_t(i * (kRobots / kChanged))]);
    world.step(kStep);
    return std::max(0.0, ms(Clock::now() - t0) - usualStep) * 1000.0 / kChanged;
  };
  f.disableEnableUs = perBody([&](BodyId b) { world.setEnabled(b, false); });
  f.disableEnableUs += perBody([&](BodyId b) { world.setEnabled(b, true); });
  f.layerUs = perBody([&](BodyId b) { world.setLayer(b, kDefault); });
  f.explodeUs = perBody([&](BodyId b) {
    world.setTrigger(b, false);
    world.setMotion(b, Motion::Dynamic);
    world.setGravity(b, true);
    world.addForce(b, {0.f, 5.f, 5.f}, ForceMode::VelocityChange, Space::Local);
  });
  std::vector<BodyId> made;
  f.createUs = perBody([&](BodyId) {
    // Between two rows, beside the robots of the army.
    robot.user = 1;
    size_t beside = made.size() * size_t(kRobots / kChanged);
    made.push_back(world.create(robot, at[beside] + Vec3(0.f, 0.f, 1.f), none, one));
  });
  size_t next = 0;
  f.destroyUs = perBody([&](BodyId) { world.destroy(made[next++]); });
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  const Scenario kScenarios[] = {
      {"capsule robots, Robot does not meet Robot", false, false, true},
      {"sphere robots, Robot does not meet Robot", false, false, false},
      {"capsule robots, Robot meets Robot", true, false, true},
      {"capsule robots, no Robot-Robot, ground slab under the army meets Robot", false, true, true},
      {"sphere robots, no Robot-Robot, ground slab under the army meets Robot", false, true, false},
  };
  int only = argc > 2 ? std::atoi(argv[2]) : -1;
  std::printf("%d robots, %d steps of %.2f s per scenario; times in ms\n", kRobots, steps, kStep);
  for (int i = 0; i < int(std::size(kScenarios)); ++i) {
    if (only >= 0 && i != only) continue;
    const Scenario& s = kScenarios[i];
    Figures f = run(s, steps);
    std::printf("  %s\n", s.name);
    report("place", f.place);
    report("step", f.step);
    report("query", f.query);
    report("total", f.total);
    std::printf("    per step: %.1f trigger entries, %.2f collision begins, %.1f found by "
                "queries\n",
                double(f.entries) / steps, double(f.begins) / steps, double(f.found) / steps);
    std::printf("    set-up and first step %.1f ms; per robot (us): disable+enable %.1f, "
                "layer %.1f, explode %.1f, create %.1f, destroy %.1f\n",
                f.setupMs, f.disableEnableUs, f.layerUs, f.explodeUs, f.createUs, f.destroyUs);
  }
}
