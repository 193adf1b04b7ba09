// Cost of one physics step with a full army on the march: a Google Benchmark benchmark per
// scenario.
//
// 5,000 robots (kinematic trigger capsules, radius 0.25) in rows of 8 at a spacing of 0.6,
// rows 2 apart, all placed one step further forward before every step; 50 static boxes along
// the track that the army runs through; 5 dynamic bodies kept bouncing; 3 sphere queries per
// step, like the army's scans and an enemy looking for robots. Each repetition builds the world
// afresh and runs 50 steps of warm-up, then times 500, one step (placing, stepping, querying)
// an iteration: the benchmark's time is the wall clock per step. Its counters give the parts
// (placing and querying on average; the step's median, 90th percentile and worst), the
// notifications and query hits per step, the time to build it all, and what changes the game
// makes now and then cost per robot.
//
//   bench_physics_army [steps [scenario]] [--table FILE [--append]] [--build NAME] [--benchmark_...]
//
// 500 steps and every scenario (0 to 4) unless given; 5 repetitions unless
// --benchmark_repetitions says otherwise. --table: see bench/harness.h and docs/physics.md.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/physics/physics_world.h"

using namespace bm;
using namespace bm::phys;

namespace {

constexpr const char* kUsage =
    "usage: bench_physics_army [steps [scenario]] [--table FILE [--append]] [--build NAME] [--benchmark_...]\n";
constexpr int kRobots = 5000;
constexpr int kPerRow = 8;
constexpr float kSpacing = 0.6f;
constexpr float kRowGap = 2.f;
constexpr float kSpeed = 5.f;  // units per second
constexpr float kStep = 0.02f;
constexpr int kWarmUpSteps = 50;

constexpr int kDefault = 0, kRobot = 6, kSoldier = 7, kTank = 8, kBarrier = 9, kGround = 10;

struct Scenario {
  const char* id;         // the benchmark's name
  const char* name;       // its label
  bool robotsMeetRobots;  // the layer matrix lets Robot meet Robot
  bool groundUnderArmy;   // a slab under the whole army on a layer that meets Robot
  bool capsules;          // robots as capsules (else spheres)
};

const Scenario kScenarios[] = {
    {"capsules", "capsule robots, Robot does not meet Robot", false, false, true},
    {"spheres", "sphere robots, Robot does not meet Robot", false, false, false},
    {"capsules_meet", "capsule robots, Robot meets Robot", true, false, true},
    {"capsules_ground", "capsule robots, no Robot-Robot, ground slab under the army meets Robot", false, true, true},
    {"spheres_ground", "sphere robots, no Robot-Robot, ground slab under the army meets Robot", false, true, false},
};

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::array<uint32_t, kLayerCount> layerMatrix(const Scenario& s) {
  std::array<uint32_t, kLayerCount> matrix;
  matrix.fill(~0u);
  if (!s.robotsMeetRobots) matrix[kRobot] &= ~(1u << kRobot);
  return matrix;
}

/// The world of a scenario: the army, what stands along the track, soldiers, bouncing balls.
class ArmyWorld {
 public:
  struct StepTimes {
    double place = 0, step = 0, query = 0;
    size_t found = 0;
  };

  explicit ArmyWorld(const Scenario& s) : world_(layerMatrix(s)) {
    robot_.shape = s.capsules ? Shape::Capsule : Shape::Sphere;
    robot_.radius = 0.25f;
    robot_.height = 1.f;
    robot_.center = {0.f, s.capsules ? 0.5f : 0.25f, 0.f};
    robot_.isTrigger = true;
    robot_.motion = Motion::Kinematic;
    robot_.useGravity = false;
    robot_.layer = kRobot;
    for (int i = 0; i < kRobots; ++i) {
      Vec3 p{kSpacing * float(i % kPerRow) - 2.1f, 0.f, -kRowGap * float(i / kPerRow)};
      robot_.user = uint64_t(i + 1);
      robots_.push_back(world_.create(robot_, p, kNone, kOne));
      at_.push_back(p);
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
      world_.create(block, {x, 1.f, 20.f * float(i) - armyLength * 0.5f}, kNone, kOne);
    }
    if (s.groundUnderArmy) {
      BodyDesc ground;
      ground.shape = Shape::Box;
      ground.size = {12.f, 1.f, armyLength + 400.f};
      ground.layer = kGround;
      ground.user = 200000;
      world_.create(ground, {0.f, -0.5f, 0.f}, kNone, kOne);
    }
    // A few soldiers for the army's scan to find.
    BodyDesc soldier;
    soldier.shape = Shape::Capsule;
    soldier.radius = 0.3f;
    soldier.layer = kSoldier;
    soldier.motion = Motion::Kinematic;
    for (int i = 0; i < 10; ++i) {
      soldier.user = uint64_t(300000 + i);
      world_.create(soldier, {float(i % 5) - 2.f, 1.f, 30.f + float(i)}, kNone, kOne);
    }

    // Five thrown bodies, each bouncing on its own static box.
    BodyDesc thrown;
    thrown.shape = Shape::Sphere;
    thrown.radius = 0.25f;
    thrown.motion = Motion::Dynamic;
    thrown.interpolate = true;
    for (int i = 0; i < 5; ++i) {
      thrown.user = uint64_t(400000 + i);
      BodyDesc pad;
      pad.shape = Shape::Box;
      pad.size = {3.f, 1.f, 3.f};
      pad.user = uint64_t(410000 + i);
      world_.create(pad, {10.f, -0.5f, 10.f * float(i)}, kNone, kOne);
      free_.push_back(world_.create(thrown, {10.f, 3.f, 10.f * float(i)}, kNone, kOne));
    }
    world_.step(kStep);  // bodies join the world in the first step
  }

  PhysicsWorld& world() { return world_; }

  /// Step `n` (from 0; the warm-up's are negative): every robot placed one step further on,
  /// the balls kicked up every 100 steps, one step, the three queries.
  StepTimes advance(int n) {
    StepTimes t;
    auto t0 = Clock::now();
    const float advance = kSpeed * kStep;
    for (int i = 0; i < kRobots; ++i) {
      at_[size_t(i)].z += advance;
      world_.setPose(robots_[size_t(i)], at_[size_t(i)], kNone, kOne);
    }
    if ((n + kWarmUpSteps) % 100 == 0)
      for (BodyId b : free_) world_.setVelocity(b, {0.f, 6.f, 0.f});
    auto t1 = Clock::now();
    world_.step(kStep);
    auto t2 = Clock::now();
    const Vec3 head = at_[0];
    world_.overlapSphere(head, 10.f, 1u << kSoldier, hits_);
    t.found = hits_.size();
    world_.overlapSphere(head, 15.f, (1u << kTank) | (1u << kBarrier), hits_);
    t.found += hits_.size();
    world_.overlapSphere(head + Vec3(0.f, 0.f, -10.f), 12.f, 1u << kRobot, hits_);
    t.found += hits_.size();
    auto t3 = Clock::now();
    t.place = ms(t1 - t0);
    t.step = ms(t2 - t1);
    t.query = ms(t3 - t2);
    return t;
  }

  /// Microseconds per body for changes the game makes now and then, each over 500 robots
  /// spread through the army, with the step that follows (bodies rejoin the world there) less
  /// `usualStepMs`.
  struct Changes {
    double disableEnableUs = 0, layerUs = 0, explodeUs = 0, createUs = 0, destroyUs = 0;
  };
  Changes changes(double usualStepMs) {
    constexpr int kChanged = 500;
    auto perBody = [&](auto&& change) {
      auto t0 = Clock::now();
      for (int i = 0; i < kChanged; ++i) change(robots_[size_t(i * (kRobots / kChanged))]);
      world_.step(kStep);
      return std::max(0.0, ms(Clock::now() - t0) - usualStepMs) * 1000.0 / kChanged;
    };
    Changes c;
    c.disableEnableUs = perBody([&](BodyId b) { world_.setEnabled(b, false); });
    c.disableEnableUs += perBody([&](BodyId b) { world_.setEnabled(b, true); });
    c.layerUs = perBody([&](BodyId b) { world_.setLayer(b, kDefault); });
    c.explodeUs = perBody([&](BodyId b) {
      world_.setTrigger(b, false);
      world_.setMotion(b, Motion::Dynamic);
      world_.setGravity(b, true);
      world_.addForce(b, {0.f, 5.f, 5.f}, ForceMode::VelocityChange, Space::Local);
    });
    std::vector<BodyId> made;
    c.createUs = perBody([&](BodyId) {
      // Between two rows, beside the robots of the army.
      robot_.user = 1;
      size_t beside = made.size() * size_t(kRobots / kChanged);
      made.push_back(world_.create(robot_, at_[beside] + Vec3(0.f, 0.f, 1.f), kNone, kOne));
    });
    size_t next = 0;
    c.destroyUs = perBody([&](BodyId) { world_.destroy(made[next++]); });
    return c;
  }

 private:
  static constexpr Quat kNone{1.f, 0.f, 0.f, 0.f};
  static constexpr Vec3 kOne{1.f};
  PhysicsWorld world_;
  BodyDesc robot_;
  std::vector<BodyId> robots_;
  std::vector<Vec3> at_;
  std::vector<BodyId> free_;
  std::vector<uint64_t> hits_;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

void physicsBenchmark(benchmark::State& state, const Scenario* s) {
  auto setupStart = Clock::now();
  ArmyWorld w(*s);
  const double setupMs = ms(Clock::now() - setupStart);
  for (int n = -kWarmUpSteps; n < 0; ++n) w.advance(n);

  std::vector<double> place, step, query;
  size_t entries = 0, begins = 0, found = 0;
  int n = 0;
  for (auto _ : state) {
    ArmyWorld::StepTimes t = w.advance(n++);
    place.push_back(t.place);
    step.push_back(t.step);
    query.push_back(t.query);
    entries += w.world().triggerEntries().size();
    begins += w.world().collisionBegins().size();
    found += t.found;
  }
  const double usualStep = percentile(step, 0.5);
  const ArmyWorld::Changes c = w.changes(usualStep);

  const double steps = static_cast<double>(n);
  state.counters["place_ms"] = mean(place);
  state.counters["step_median_ms"] = usualStep;
  state.counters["step_p90_ms"] = percentile(step, 0.9);
  state.counters["step_max_ms"] = percentile(step, 1.0);
  state.counters["query_ms"] = mean(query);
  state.counters["entries"] = static_cast<double>(entries) / steps;
  state.counters["begins"] = static_cast<double>(begins) / steps;
  state.counters["found"] = static_cast<double>(found) / steps;
  state.counters["setup_ms"] = setupMs;
  state.counters["enable_us"] = c.disableEnableUs;
  state.counters["layer_us"] = c.layerUs;
  state.counters["explode_us"] = c.explodeUs;
  state.counters["create_us"] = c.createUs;
  state.counters["destroy_us"] = c.destroyUs;
  state.SetLabel(s->name);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Flags flags = bench::parseFlags(argc, argv, kUsage, 2);
  const int steps = bench::positionalNumber(flags, 0, 500, 10, "steps");
  const int only = bench::positionalNumber(flags, 1, -1, 0, "scenario");
  if (only >= static_cast<int>(std::size(kScenarios))) {
    std::fprintf(stderr, "scenario needs a number from 0 to %zu\n", std::size(kScenarios) - 1);
    return 2;
  }
  for (int i = 0; i < static_cast<int>(std::size(kScenarios)); ++i) {
    if (only >= 0 && i != only) continue;
    const std::string name = std::string("physics_army/") + kScenarios[i].id;
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), physicsBenchmark, &kScenarios[i]);
    bench::repeated(b->Iterations(steps)->Unit(benchmark::kMillisecond), flags);
  }

  bench::Table table;
  table.title = "Physics world: milliseconds per step with the army on the march";
  table.description =
      "`bench_physics_army` (bench/physics_army.cpp): " + bench::withThousands(kRobots) +
      " robots, kinematic trigger capsules of radius 0.25 (height 1) or spheres, in rows of 8, all placed 0.1 "
      "further forward before every step; 50 static boxes along the track, half of them in the army's way; 10 "
      "kinematic soldiers; 5 dynamic balls bouncing on pads; 3 sphere queries per step at the army's head. " +
      std::to_string(steps) + " timed steps of 0.02 s after " + std::to_string(kWarmUpSteps) +
      " of warm-up, the world built afresh for each repetition. Milliseconds, wall clock: a whole step "
      "(placing, stepping, querying) on average; the step alone, its median, 90th percentile and worst; placing "
      "and querying on average; notifications and query hits per step; the time to build the world with its "
      "first step; microseconds per robot for changes made now and then, with the step after them (less a usual "
      "step).";
  table.rowHeading = "scenario";
  table.columns = {{"place + step + queries", "", 3, true},
                   {"step median", "step_median_ms", 3, true},
                   {"step p90", "step_p90_ms", 3, true},
                   {"step max", "step_max_ms", 2, false},
                   {"place", "place_ms", 3, false},
                   {"queries", "query_ms", 3, false},
                   {"trigger entries", "entries", 1, false},
                   {"collision begins", "begins", 2, false},
                   {"found by queries", "found", 1, false},
                   {"set-up ms", "setup_ms", 1, false},
                   {"disable + enable us", "enable_us", 1, false},
                   {"layer us", "layer_us", 1, false},
                   {"explode us", "explode_us", 1, false},
                   {"create us", "create_us", 1, false},
                   {"destroy us", "destroy_us", 1, false}};
  table.conditions = std::to_string(steps) + " steps";
  return bench::runAndWrite(flags, table);
}
