// The physics world: which pairs notify, when they notify again, what queries find, and how
// bodies move. A fixture steps the world at the game's fixed step and records every event.
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/physics/shape_overlap.h"

namespace bm::phys {

// Sits outside the unnamed namespace, beside the type's own uses, so that gtest finds it by
// argument-dependent lookup and a failed comparison prints users as "{1, 2}" rather than raw
// bytes.
static void PrintTo(const Contact& c, std::ostream* os) { *os << "{" << c.a << ", " << c.b << "}"; }

namespace {

// Fifty steps make a second, so a body placed 0.1 further per step travels at 5 units per second.
constexpr float kStep = 0.02f;
// glm takes w first, so this is the identity rotation.
const Quat kNoTurn(1.f, 0.f, 0.f, 0.f);

// One row per layer, one bit per other layer: bit b of row a says whether a and b interact.
std::array<uint32_t, kLayerCount> allLayersInteract() {
  std::array<uint32_t, kLayerCount> m;
  m.fill(~0u);
  return m;
}

// Every layer interacts with every other except a with b.
std::array<uint32_t, kLayerCount> keepApart(int a, int b) {
  // Both rows are changed so that the matrix stays symmetrical. With a equal to b the two lines
  // clear the same bit, which keeps a layer from meeting itself.
  auto m = allLayersInteract();
  m[size_t(a)] &= ~(1u << b);
  m[size_t(b)] &= ~(1u << a);
  return m;
}

Quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), kUp); }

// Size is the full extent on each axis, not the half: a box one unit high placed at y = -0.5 has
// its top at 0.
BodyDesc box(const Vec3& size, Motion m = Motion::Static, bool trigger = false) {
  BodyDesc d;
  d.shape = Shape::Box;
  d.size = size;
  d.motion = m;
  d.isTrigger = trigger;
  return d;
}

BodyDesc sphere(float r, Motion m = Motion::Static, bool trigger = false) {
  BodyDesc d;
  d.shape = Shape::Sphere;
  d.radius = r;
  d.motion = m;
  d.isTrigger = trigger;
  return d;
}

// The height includes both round ends: capsule(0.25, 1) centred at y = 0.5 reaches from 0 to 1,
// with a straight part of 0.5 between the ends.
BodyDesc capsule(float r, float h, Motion m = Motion::Static, bool trigger = false) {
  BodyDesc d;
  d.shape = Shape::Capsule;
  d.radius = r;
  d.height = h;
  d.motion = m;
  d.isTrigger = trigger;
  return d;
}

// Works on its own copy, so it can wrap any of the builders above inside a table row.
BodyDesc weightless(BodyDesc d) {
  d.useGravity = false;
  return d;
}

// Ground: a static slab whose top is at y = 0.
const BodyDesc kGround = box({20.f, 1.f, 20.f});
const Vec3 kGroundPos{0.f, -0.5f, 0.f};

// Each test gets a fresh world in which all layers interact; a test that needs another matrix, or
// several worlds in a row, calls reset before adding bodies. Bodies go in through add, time passes
// through run, and the expectations then read the two event logs or query the world directly.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsWorldTest() { reset(allLayersInteract()); }

  // Body ids from before a reset belong to the world that is dropped here, so bodies have to be
  // added again. The logs are emptied with it, so counts start from zero.
  void reset(const std::array<uint32_t, kLayerCount>& matrix) {
    world = std::make_unique<PhysicsWorld>(matrix);
    entries.clear();
    begins.clear();
  }

  // The user number given here overwrites the one in the description. Contacts and queries report
  // these numbers, so they are what the expectations are written in.
  BodyId add(BodyDesc d, uint64_t user, const Vec3& pos, const Quat& rot = kNoTurn, const Vec3& scale = Vec3(1.f)) {
    d.user = user;
    return world->create(d, pos, rot, scale);
  }

  // Steps n times; before(i) runs ahead of step i, as the scene placing its bodies.
  void run(int n, const std::function<void(int)>& before = {}) {
    for (int i = 0; i < n; ++i) {
      if (before) before(i);
      world->step(kStep);
      // The lists are read after each step and appended, so the logs keep step order, and a pair
      // reported again on a later step shows up as an extra element.
      const auto& e = world->triggerEntries();
      const auto& b = world->collisionBegins();
      entries.insert(entries.end(), e.begin(), e.end());
      begins.insert(begins.end(), b.begin(), b.end());
    }
  }

  Vec3 position(BodyId id) const {
    // NAN fails every comparison a test makes, so a pose that was not written cannot pass for a
    // real one.
    Vec3 p(NAN);
    Quat q;
    world->pose(id, p, q);
    return p;
  }

  // A radius of zero asks about a single point. Bit n of the mask lets layer n through, and the
  // default lets all through.
  std::vector<uint64_t> query(const Vec3& c, float r, uint32_t mask = ~0u) const {
    std::vector<uint64_t> out{999};  // the query replaces what was there
    world->overlapSphere(c, r, mask, out);
    return out;
  }

  std::unique_ptr<PhysicsWorld> world;
  std::vector<Contact> entries, begins;  // every event since reset
};

using Users = std::vector<uint64_t>;

// ---------------------------------------------------------------------------------------------
// Which pairs notify

struct Mover {
  BodyDesc desc;
  Vec3 pos;
  // Read for kinematic and static bodies alone; a dynamic body is left to the simulation.
  Vec3 move{0.f};      // placed this much further before every step
  Vec3 velocity{0.f};  // dynamic bodies: starting velocity
};

// One row of the table below. The counts hold for layers that interact; with the layers kept apart
// the test expects no events at all, and a body with a restY to fall past it.
struct PairCase {
  const char* name;
  Mover a, b;
  int steps;
  int entries;
  int begins;
  std::optional<float> restY = {};  // where body a comes to rest, if it lands on b
};

// Gives gtest the row's name to print as the parameter, in place of a dump of the struct's bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

// Movers start clear of the other body and mostly end clear, so one entry means one whole passage.
// In the first row the centre goes from x = -2.9 to 3.0 in 60 steps, and radius 0.5 against half
// size 0.5 overlaps while x is within 1 of zero. Bodies dropped from y = 2 have 1.5 units to fall,
// about 28 of their 150 steps; the rest of the run checks that lying there reports nothing more.
const PairCase kPairCases[] = {
    {"KinematicTriggerPassesStaticCollider",
     {sphere(0.5f, Motion::Kinematic, true), {-3.f, 0.5f, 0.f}, {0.1f, 0.f, 0.f}},
     {box(Vec3(1.f)), {0.f, 0.5f, 0.f}},
     60,
     1,
     0},
    {"KinematicTriggerPassesStaticTrigger",
     {capsule(0.25f, 1.f, Motion::Kinematic, true), {-3.f, 0.5f, 0.f}, {0.1f, 0.f, 0.f}},
     {box(Vec3(1.f), Motion::Static, true), {0.f, 0.5f, 0.f}},
     60,
     1,
     0},
    {"KinematicTriggerPassesKinematicTrigger",
     {sphere(0.25f, Motion::Kinematic, true), {0.f, 0.5f, -3.f}, {0.f, 0.f, 0.1f}},
     {capsule(0.25f, 1.f, Motion::Kinematic, true), {0.f, 0.5f, 0.f}},
     60,
     1,
     0},
    // A robot's feet rest exactly on the ground: touching counts, once, however long it walks.
    {"KinematicTriggerWalksOnGroundItTouches",
     {capsule(0.25f, 1.f, Motion::Kinematic, true), {0.f, 0.5f, -5.f}, {0.f, 0.f, 0.1f}},
     {kGround, kGroundPos},
     100,
     1,
     0},
    {"StaticTriggerMovedThroughStaticCollider",
     {sphere(0.5f, Motion::Static, true), {-3.f, 0.5f, 0.f}, {0.1f, 0.f, 0.f}},
     {box(Vec3(1.f)), {0.f, 0.5f, 0.f}},
     60,
     0,
     0},
    {"StaticTriggerOverlappingStaticTrigger",
     {sphere(0.5f, Motion::Static, true), {0.f, 0.5f, 0.f}},
     {box(Vec3(1.f), Motion::Static, true), {0.f, 0.5f, 0.f}},
     10,
     0,
     0},
    {"DynamicDroppedOnStaticGround",
     {sphere(0.5f, Motion::Dynamic), {0.f, 2.f, 0.f}},
     {kGround, kGroundPos},
     150,
     0,
     1,
     0.5f},
    {"DynamicBoxDroppedOnStaticGround",
     {box(Vec3(1.f), Motion::Dynamic), {0.f, 2.f, 0.f}},
     {kGround, kGroundPos},
     150,
     0,
     1,
     0.5f},
    {"DynamicLandsOnKinematicPlatform",
     {box(Vec3(1.f), Motion::Dynamic), {0.f, 2.f, 0.f}},
     {box({4.f, 1.f, 4.f}, Motion::Kinematic), kGroundPos},
     150,
     0,
     1,
     0.5f},
    {"KinematicSolidsPassThroughEachOther",
     {box(Vec3(1.f), Motion::Kinematic), {-3.f, 0.5f, 0.f}, {0.1f, 0.f, 0.f}},
     {sphere(0.5f, Motion::Kinematic), {0.f, 0.5f, 0.f}},
     60,
     0,
     0},
    {"KinematicSolidPassesStaticCollider",
     {sphere(0.5f, Motion::Kinematic), {-3.f, 0.5f, 0.f}, {0.1f, 0.f, 0.f}},
     {box(Vec3(1.f)), {0.f, 0.5f, 0.f}},
     60,
     0,
     0},
    {"DynamicFallsThroughKinematicTrigger",
     {sphere(0.25f, Motion::Dynamic), {0.f, 3.f, 0.f}},
     {box({2.f, 1.f, 2.f}, Motion::Kinematic, true), {0.f, 0.f, 0.f}},
     60,
     1,
     0},
    {"DynamicFallsThroughStaticTrigger",
     {sphere(0.25f, Motion::Dynamic), {0.f, 3.f, 0.f}},
     {box({2.f, 1.f, 2.f}, Motion::Static, true), {0.f, 0.f, 0.f}},
     60,
     1,
     0},
    {"DynamicTriggerFallsOntoStaticCollider",
     {sphere(0.25f, Motion::Dynamic, true), {0.f, 3.f, 0.f}},
     {kGround, kGroundPos},
     60,
     1,
     0},
    {"DynamicSpheresMeetHeadOn",
     {weightless(sphere(0.5f, Motion::Dynamic)), {-2.f, 0.f, 0.f}, {}, {5.f, 0.f, 0.f}},
     {weightless(sphere(0.5f, Motion::Dynamic)), {2.f, 0.f, 0.f}, {}, {-5.f, 0.f, 0.f}},
     60,
     0,
     1},
    // A shell crosses 1.4 units per step; the wall is far thinner than that.
    {"FastShellHitsThinWall",
     {weightless(sphere(0.1f, Motion::Dynamic)), {0.f, 1.f, -5.f}, {}, {0.f, 0.f, 70.f}},
     {box({4.f, 4.f, 0.05f}), {0.f, 1.f, 0.f}},
     20,
     0,
     1},
};

// The bool doubles the table: each row runs once with its two layers interacting and once with
// them kept apart.
class PairKinds : public PhysicsWorldTest, public ::testing::WithParamInterface<std::tuple<PairCase, bool>> {};

TEST_P(PairKinds, NotifyAsTheTableSays) {
  // Not a structured binding: the lambdas below capture these, which clang 14 cannot do.
  const PairCase& c = std::get<0>(GetParam());
  const bool apart = std::get<1>(GetParam());
  // Two different layers, so that keepApart severs just this pair.
  constexpr int kLayerA = 3, kLayerB = 4;
  reset(apart ? keepApart(kLayerA, kLayerB) : allLayersInteract());
  BodyDesc da = c.a.desc, db = c.b.desc;
  da.layer = kLayerA;
  db.layer = kLayerB;
  // Body a is created first and carries user 1, which is why each expected contact reads {1, 2}
  // whichever of the two is the trigger.
  BodyId a = add(da, 1, c.a.pos);
  BodyId b = add(db, 2, c.b.pos);
  world->setVelocity(a, c.a.velocity);
  world->setVelocity(b, c.b.velocity);
  run(c.steps, [&](int i) {
    // Each placement is worked out from the start position instead of added to the last one, so
    // rounding does not build up over the run. The first step already sees the body one move
    // along.
    float k = float(i + 1);
    // Dynamic bodies are skipped: placing them before every step would undo the fall or flight
    // under test. The others are placed each step even when their move is zero, so being placed
    // again on the same spot must not notify either.
    if (c.a.desc.motion != Motion::Dynamic) world->setPose(a, c.a.pos + c.a.move * k, kNoTurn, Vec3(1.f));
    if (c.b.desc.motion != Motion::Dynamic) world->setPose(b, c.b.pos + c.b.move * k, kNoTurn, Vec3(1.f));
  });

  // n copies of the one possible contact, or an empty list when the layers are apart. Comparing
  // whole lists checks the count and the order within the pair together.
  auto times = [&](int n) { return std::vector<Contact>(apart ? 0u : size_t(n), {1, 2}); };
  EXPECT_EQ(entries, times(c.entries));
  EXPECT_EQ(begins, times(c.begins));
  // With layers apart the ground must not hold the body: 150 steps of free fall drop it some 44
  // units, far past the limit one unit below its resting height.
  if (c.restY) {
    if (apart)
      EXPECT_LT(position(a).y, *c.restY - 1.f) << "layers kept apart must not collide";
    else
      EXPECT_NEAR(position(a).y, *c.restY, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PairKinds, ::testing::Combine(::testing::ValuesIn(kPairCases), ::testing::Bool()),
                         [](const auto& info) {
                           // gtest needs a distinct name for each instance, so the second run of a
                           // row gets a suffix.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_LayersApart" : "");
                         });

// ---------------------------------------------------------------------------------------------
// When pairs notify again

TEST_F(PhysicsWorldTest, TriggerThatLeavesAndComesBackEntersAgain) {
  add(box(Vec3(1.f)), 2, Vec3(0.f));
  BodyId t = add(sphere(0.5f, Motion::Kinematic, true), 1, {-2.f, 0.f, 0.f});
  // Straight through the box along the contact normal, out to a gap of 0.2 on the far side,
  // a pause there close by, and back in.
  std::vector<float> path;
  // The limits lie between two points of the path, 1.25 after 1.2 here and -0.05 after 0 below, so
  // rounding in the running sum neither loses the last point nor adds one.
  for (float x = -1.8f; x < 1.25f; x += 0.2f) path.push_back(x);
  path.insert(path.end(), 10, 1.2f);
  for (float x = 1.f; x > -0.05f; x -= 0.2f) path.push_back(x);
  run(int(path.size()), [&](int i) { world->setPose(t, {path[size_t(i)], 0.f, 0.f}, kNoTurn, Vec3(1.f)); });
  // Radius and half size are 0.5 each, so the two touch while x is within 1 of zero: once on the
  // way through, once on the way back. The box comes first in the contact because it was created
  // first, though its user number is higher.
  EXPECT_EQ(entries, std::vector<Contact>(2, {2, 1}));
}

TEST_F(PhysicsWorldTest, BodyLiftedOffTheGroundAndDroppedAgainCollidesAgain) {
  add(kGround, 1, kGroundPos);
  BodyId ball = add(sphere(0.5f, Motion::Dynamic), 2, {0.f, 2.f, 0.f});
  run(100);
  // Two seconds cover the fall and a long rest, so a single begin here shows that resting does not
  // repeat it.
  ASSERT_EQ(begins.size(), 1u);
  // Placing a dynamic body moves it straight to the new pose, which ends its contact with the
  // ground; the next landing is then a new meeting.
  world->setPose(ball, {0.f, 2.f, 0.f}, kNoTurn, Vec3(1.f));
  run(100);
  EXPECT_EQ(begins, std::vector<Contact>(2, {1, 2}));
}

TEST_F(PhysicsWorldTest, DisablingTakesABodyOutAtOnceAndEnablingBringsItsPairsBack) {
  BodyId wall = add(box(Vec3(1.f)), 2, Vec3(0.f));
  // Both bodies share a centre, so every meeting below comes from switching a body on or off and
  // none from movement.
  BodyId t = add(sphere(0.5f, Motion::Kinematic, true), 1, Vec3(0.f));
  run(1);
  ASSERT_EQ(entries.size(), 1u);

  world->setEnabled(wall, false);
  EXPECT_FALSE(world->enabled(wall));
  EXPECT_EQ(query(Vec3(0.f), 0.1f), Users{1}) << "out of queries before any step";
  run(5);
  EXPECT_EQ(entries.size(), 1u);

  world->setEnabled(wall, true);
  // The wall is listed first again: being switched off and on does not cost a body its place in
  // creation order.
  EXPECT_EQ(query(Vec3(0.f), 0.1f), (Users{2, 1}));
  run(5);
  EXPECT_EQ(entries.size(), 2u) << "still overlapping when enabled again";

  // Off and on again between two steps still counts as a new meeting.
  world->setEnabled(t, false);
  world->setEnabled(t, true);
  run(5);
  EXPECT_EQ(entries, std::vector<Contact>(3, {2, 1}));
}

TEST_F(PhysicsWorldTest, PartsOfOneGroupNeverMeetAndLeavingTheGroupMeetsAgain) {
  // Two overlapping parts of one kinematic body, a solid and a trigger, and a dynamic ball
  // resting on the solid part.
  BodyDesc base = box({4.f, 1.f, 4.f}, Motion::Kinematic);
  // Parts with the same nonzero group ignore each other, even here where a trigger overlaps a
  // solid.
  base.group = 7;
  BodyDesc sensor = box(Vec3(1.f), Motion::Kinematic, true);
  sensor.group = 7;
  BodyId solid = add(base, 1, {0.f, -0.5f, 0.f});
  BodyId trigger = add(sensor, 2, Vec3(0.f));
  BodyDesc ball = sphere(0.5f, Motion::Dynamic);
  ball.group = 0;  // no group: meets every part
  // Starts 0.1 above the solid part and reaches down to x = 1, clear of the sensor, which ends at
  // 0.5. The only meeting it can have is with body 1.
  BodyId b = add(ball, 3, {1.5f, 0.6f, 0.f});
  run(50);
  EXPECT_EQ(entries, std::vector<Contact>()) << "the two parts overlap without a word";
  EXPECT_EQ(begins, (std::vector<Contact>{{1, 3}}));
  EXPECT_NEAR(position(b).y, 0.5f, 0.05f) << "a part still holds up other bodies";
  EXPECT_EQ(world->group(solid), 7u);

  // Zero means no group, so it no longer matches the solid's 7 and the overlap that was there all
  // along counts as new.
  world->setGroup(trigger, 0);
  run(1);
  EXPECT_EQ(entries, (std::vector<Contact>{{1, 2}})) << "out of the group, the overlap begins";
  world->setGroup(trigger, 7);
  world->setGroup(trigger, 0);  // back and forth between two steps: nothing to tell
  run(1);
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(PhysicsWorldTest, DestroyedBodyIsGoneAndItsIdStaysDead) {
  BodyId wall = add(box(Vec3(1.f)), 2, Vec3(0.f));
  add(sphere(0.5f, Motion::Kinematic, true), 1, Vec3(0.f));
  run(1);
  // Takes effect without a step: the id is invalid and the query misses the wall on the very next
  // lines.
  world->destroy(wall);
  EXPECT_FALSE(world->valid(wall));
  EXPECT_EQ(query(Vec3(0.f), 0.1f), Users{1});

  // The freed slot is taken again in the same place; the old id must not reach the new body.
  BodyId again = add(box(Vec3(1.f)), 3, Vec3(0.f));
  EXPECT_NE(again, wall);
  EXPECT_TRUE(world->valid(again));
  // Calls through a dead id must do nothing. If only the slot were compared, these two would move
  // and then destroy the new body.
  world->setPose(wall, {10.f, 0.f, 0.f}, kNoTurn, Vec3(1.f));
  world->destroy(wall);
  EXPECT_TRUE(world->valid(again));
  EXPECT_EQ(position(again), Vec3(0.f));
  EXPECT_FALSE(world->valid(kNoBody));

  run(2);
  // The sphere is older than the new box, so it now comes first, while in the first contact it
  // came second to the wall.
  EXPECT_EQ(entries, (std::vector<Contact>{{2, 1}, {1, 3}})) << "the new body is a new meeting";
  EXPECT_EQ(world->bodyCount(), 2u);
}

TEST_F(PhysicsWorldTest, ManyBodiesMadeAtOnceWorkAndLeaveInAnyOrder) {
  // A level builds its robots in rows, a few hundred at once.
  add(box({200.f, 1.f, 1.f}), 1000, {0.f, 5.f, 0.f});
  std::vector<BodyId> robots;
  // Centres are 0.6 apart with radius 0.25, so neighbours do not touch. The row runs from x = -90
  // to 89.4, inside the bar's 100 to either side, so each robot left will meet the bar.
  for (int i = 0; i < 300; ++i)
    robots.push_back(add(sphere(0.25f, Motion::Kinematic, true), uint64_t(i), {0.6f * float(i) - 90.f, 0.f, 0.f}));
  run(1);
  ASSERT_TRUE(entries.empty());
  // A third is destroyed and another third disabled, leaving the 100 robots whose index gives
  // remainder 2.
  for (size_t i = 0; i < robots.size(); i += 3) world->destroy(robots[i]);
  for (size_t i = 1; i < robots.size(); i += 3) world->setEnabled(robots[i], false);
  // The rest rise into the bar together.
  run(1, [&](int) {
    // Places the destroyed and disabled robots too: neither kind may come back or notify because
    // of it.
    for (size_t i = 0; i < robots.size(); ++i)
      world->setPose(robots[i], {0.6f * float(i) - 90.f, 5.f, 0.f}, kNoTurn, Vec3(1.f));
  });
  std::vector<Contact> expected;
  for (size_t i = 2; i < robots.size(); i += 3) expected.push_back({1000, uint64_t(i)});
  EXPECT_EQ(entries, expected);
  // The 100 robots left and the bar itself. Radius 100 about the bar's centre reaches both ends of
  // the row.
  EXPECT_EQ(query({0.f, 5.f, 0.f}, 100.f, ~0u).size(), expected.size() + 1);
}

TEST_F(PhysicsWorldTest, BodyAtRestFallsWhenWhatItRestsOnGoes) {
  // The lambdas look up the world when they are called, not when they are made, so they act on the
  // new one that each reset builds.
  const std::pair<const char*, std::function<void(BodyId)>> kWays[] = {
      {"disabled", [&](BodyId g) { world->setEnabled(g, false); }},
      {"moved away",
       [&](BodyId g) {
         world->setPose(g, {0.f, -10.f, 0.f}, kNoTurn, Vec3(1.f));
       }},
      {"made a trigger", [&](BodyId g) { world->setTrigger(g, true); }},
      {"destroyed", [&](BodyId g) { world->destroy(g); }},
  };
  for (const auto& [name, takeAway] : kWays) {
    SCOPED_TRACE(name);
    reset(allLayersInteract());
    BodyId ground = add(kGround, 1, kGroundPos);
    BodyId ball = add(sphere(0.5f, Motion::Dynamic), 2, {0.f, 1.f, 0.f});
    run(300);  // long enough to fall asleep
    ASSERT_NEAR(position(ball).y, 0.5f, 0.05f);
    takeAway(ground);
    // A free fall of 25 steps drops the ball about 1.27 units, from 0.5 to roughly -0.78. A ball
    // left asleep would still hang at 0.5.
    run(25);
    EXPECT_LT(position(ball).y, -0.5f);
  }
}

TEST_F(PhysicsWorldTest, BodyThatFallsAsleepInsideATriggerStaysInside) {
  add(kGround, 1, kGroundPos);
  // Spans y from 0 to 2, so the ball is inside from its first step and still inside when it rests
  // at 0.5.
  add(box({4.f, 2.f, 4.f}, Motion::Static, true), 2, {0.f, 1.f, 0.f});
  BodyId ball = add(sphere(0.5f, Motion::Dynamic), 3, {0.f, 1.f, 0.f});
  run(300);  // long enough to fall asleep
  // Wakes the ball gently: at 0.5 units per second it covers at most half a unit in the 50 steps,
  // well within the trigger's 2. Neither sleeping nor waking may therefore add an entry.
  world->addForce(ball, {0.5f, 0.f, 0.f}, ForceMode::VelocityChange, Space::World);
  run(50);
  EXPECT_EQ(entries, (std::vector<Contact>{{2, 3}}));
  EXPECT_EQ(begins, (std::vector<Contact>{{1, 3}}));
  EXPECT_GT(position(ball).x, 0.05f) << "woken and rolled";
}

TEST_F(PhysicsWorldTest, ChangingLayerKeepsAnOverlapUnlessTheLayersStopInteracting) {
  // The wall sits on layer 2 while the trigger goes through layers 3, 4, 5 and 3 again. Only layer
  // 5 ends the overlap, and it does so silently, so the second entry appears on the return to 3.
  reset(keepApart(2, 5));
  BodyDesc wall = box(Vec3(1.f));
  wall.layer = 2;
  add(wall, 2, Vec3(0.f));
  BodyDesc d = sphere(0.5f, Motion::Kinematic, true);
  d.layer = 3;
  BodyId t = add(d, 1, Vec3(0.f));
  run(1);
  world->setLayer(t, 4);
  EXPECT_EQ(world->layer(t), 4);
  run(3);
  EXPECT_EQ(entries.size(), 1u) << "the same overlap, on another layer";
  world->setLayer(t, 5);
  run(3);
  EXPECT_EQ(entries.size(), 1u);
  world->setLayer(t, 3);
  run(3);
  EXPECT_EQ(entries.size(), 2u);
}

TEST_F(PhysicsWorldTest, EntriesOfOneStepComeInCreationOrder) {
  // Bodies take the slots that destroyed ones left, so neither slot order nor the order in
  // which the library finds pairs is creation order. Users run against creation order too.
  std::vector<BodyId> placeholders;
  // Kept far from everything else; they exist only to be destroyed, so that the boxes below have
  // used slots to fill.
  for (int i = 0; i < 12; ++i) placeholders.push_back(add(sphere(0.1f), 0, {0.f, 0.f, -50.f}));
  BodyId t = add(sphere(0.5f, Motion::Kinematic, true), 100, {0.f, 0.f, 50.f});
  for (BodyId p : placeholders) world->destroy(p);
  std::vector<Contact> expected;
  for (int i = 0; i < 12; ++i) {
    // Steps of 150 degrees visit twelve different angles out of order, 0, 150, 300, 90 and so on,
    // so order around the circle cannot pass for creation order either.
    float a = glm::radians(float(i * 150 % 360));
    uint64_t user = uint64_t(50 - i);
    add(box(Vec3(0.5f), Motion::Static, i % 3 == 0), user, {4.f * std::cos(a), 0.f, 4.f * std::sin(a)});
    expected.push_back({100, user});
  }
  run(1);
  ASSERT_TRUE(entries.empty());
  // Scale 10 turns radius 0.5 into 5, which reaches all twelve boxes, 4 units out, in one step.
  // The trigger is older than the boxes and so comes first in every contact.
  world->setPose(t, Vec3(0.f), kNoTurn, Vec3(10.f));
  run(1);
  EXPECT_EQ(entries, expected);
}

// A crowd of small bodies scattered over many cells of the world's grid, either side of the
// origin, with a ground and a long wall far bigger than a cell: every trigger entry and every
// query answer must be what testing each pair exactly would give.
TEST_F(PhysicsWorldTest, ACrowdOverManyCellsFindsExactlyThePairsThatTouch) {
  reset(keepApart(1, 1));  // like the army's robots, layer 1 never meets itself
  struct Placed {
    BodyDesc desc;
    Vec3 pos;
    Quat rot;
    BodyId id;
  };
  std::vector<Placed> bodies;
  uint32_t seed = 12345;
  auto rnd = [&](float lo, float hi) {
    // A small generator with a fixed seed, so a failing crowd can be run again. The result uses
    // the upper 24 bits, which a float holds exactly.
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  auto place = [&](BodyDesc d, int layer, const Vec3& pos, const Quat& rot) {
    d.layer = layer;
    // The user number is the index plus one, read before the body joins the list. Expected
    // contacts and query answers below rely on this.
    bodies.push_back({d, pos, rot, add(d, bodies.size() + 1, pos, rot)});
  };
  place(box({60.f, 1.f, 60.f}), 2, {0.f, -0.45f, 0.f}, kNoTurn);                       // ground, just touched
  place(box({0.5f, 2.f, 50.f}, Motion::Static, true), 3, {1.f, 0.f, 0.f}, yaw(20.f));  // long trigger wall
  for (int i = 0; i < 400; ++i) {
    const int kind = i % 5;
    // The layer below also comes from i % 3, so layer 1 holds the crowd's solids and layers 2 and
    // 3 its triggers.
    const bool trigger = i % 3 != 0;
    const Motion m = i % 4 == 0 ? Motion::Static : Motion::Kinematic;
    BodyDesc d = kind == 0   ? sphere(rnd(0.1f, 0.6f), m, trigger)
                 : kind == 1 ? box({rnd(0.2f, 1.5f), rnd(0.2f, 1.f), rnd(0.2f, 1.5f)}, m, trigger)
                             : capsule(rnd(0.05f, 0.3f), rnd(0.8f, 5.f), m, trigger);
    const Quat tilt = glm::angleAxis(glm::radians(rnd(-70.f, 70.f)), glm::normalize(Vec3(1.f, 0.f, rnd(-1.f, 1.f))));
    place(d, 1 + i % 3, {rnd(-24.f, 24.f), rnd(-2.f, 3.f), rnd(-24.f, 24.f)}, yaw(rnd(0.f, 360.f)) * tilt);
  }
  // Rebuilds each shape from the test's own record, not from the world, so the answers are
  // independent. Unit scale and no centre offset are assumed. Boxes are given by half extents,
  // capsules by half their straight part: the shortest height, 0.8, with the largest radius, 0.3,
  // still leaves 0.1.
  auto shapeOf = [](const Placed& b) {
    switch (b.desc.shape) {
      case Shape::Box:
        return PlacedShape::makeBox(b.pos, b.rot, b.desc.size * 0.5f);
      case Shape::Sphere:
        return PlacedShape::sphere(b.pos, b.desc.radius);
      case Shape::Capsule:
        return PlacedShape::capsule(b.pos, b.rot, b.desc.radius, b.desc.height * 0.5f - b.desc.radius);
    }
    return PlacedShape::sphere(b.pos, 0.f);
  };
  // The rule the world must match: the layers interact, at least one body is a trigger, and at
  // least one is not static.
  auto notifies = [](const Placed& x, const Placed& y) {
    if (x.desc.layer == 1 && y.desc.layer == 1) return false;
    if (!x.desc.isTrigger && !y.desc.isTrigger) return false;
    return x.desc.motion != Motion::Static || y.desc.motion != Motion::Static;
  };
  // Kept across rounds, because whether a pair notifies depends on whether it was already
  // touching.
  std::vector<std::vector<bool>> touching(bodies.size(), std::vector<bool>(bodies.size(), false));
  for (int round = 0; round < 3; ++round) {
    std::vector<Contact> expected;
    for (size_t i = 0; i < bodies.size(); ++i)
      for (size_t j = i + 1; j < bodies.size(); ++j) {
        if (!notifies(bodies[i], bodies[j])) continue;
        const bool was = touching[i][j];
        // Starting needs a closer fit than staying: a new pair gets a margin of 1e-4, a touching
        // one keeps 0.01. A pair that drifts to a gap of 0.005 is thus still the same meeting, and
        // coming closer again tells nothing new.
        touching[i][j] = shapesTouch(shapeOf(bodies[i]), shapeOf(bodies[j]), was ? 0.01f : 1e-4f);
        // With i below j and both loops rising, the expected list comes out in creation order,
        // which the comparison requires.
        if (touching[i][j] && !was) expected.push_back({i + 1, j + 1});
      }
    entries.clear();
    run(1);
    EXPECT_EQ(entries, expected) << "round " << round;
    EXPECT_GT(expected.size(), 10u) << "round " << round;  // the crowd does meet

    for (float r : {0.5f, 3.f, 12.f, 80.f}) {
      const Vec3 c{rnd(-20.f, 20.f), 0.5f, rnd(-20.f, 20.f)};
      Users found;
      // Walks the bodies in creation order, as the query must list them. Layer 2, which holds the
      // ground and a third of the crowd, is left out here and in the mask alike.
      for (size_t i = 0; i < bodies.size(); ++i)
        if ((bodies[i].desc.layer != 2) && shapesTouch(PlacedShape::sphere(c, r), shapeOf(bodies[i]), 0.f))
          found.push_back(i + 1);
      EXPECT_EQ(query(c, r, ~(1u << 2)), found) << "round " << round << ", radius " << r;
    }
    // The kinematic bodies march on, across cell borders.
    for (Placed& b : bodies) {
      if (b.desc.motion != Motion::Kinematic) continue;
      // The record moves together with the world's body; if the two parted, the next round would
      // compare different crowds.
      b.pos += Vec3(rnd(-1.5f, 1.5f), 0.f, rnd(0.f, 3.f));
      world->setPose(b.id, b.pos, b.rot, Vec3(1.f));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sphere queries

TEST_F(PhysicsWorldTest, OverlapSphereFindsShapesByMaskAndExactShape) {
  auto on = [](BodyDesc d, int layer) {
    d.layer = layer;
    return d;
  };
  add(on(sphere(0.5f), 1), 1, {0.f, 0.f, 0.f});
  add(on(box(Vec3(1.f), Motion::Static, true), 2), 2, {3.f, 0.f, 0.f});
  add(on(capsule(0.25f, 2.f, Motion::Kinematic), 1), 3, {0.f, 0.f, 3.f});
  BodyDesc off = on(sphere(0.5f), 1);
  // Body 4 lies within reach of the wide queries below, so its absence from their answers is due
  // to this flag.
  off.enabled = false;
  add(off, 4, {0.f, 0.f, -3.f});
  add(on(box(Vec3(2.f)), 6), 5, {-4.f, 0.f, 0.f}, yaw(45.f));

  struct Case {
    const char* name;
    Vec3 c;
    float r;
    uint32_t mask;
    Users found;
  };
  // The near misses are close by design. The box corner nearest to the probe at (2.2, 0.7, 0.7) is
  // (2.5, 0.5, 0.5), 0.412 away, between the radii 0.4 and 0.45. The turned box reaches half its
  // diagonal, 1.414, to x = -2.59, where an unturned one would stop at -3. The capsule's upper
  // round end is centred at y = 0.75, which leaves its probe 0.033 short; a plain cylinder would
  // have been hit.
  const Case kCases[] = {
      {"everything enabled, triggers included", Vec3(0.f), 10.f, ~0u, {1, 2, 3, 5}},
      {"layer 1 only", Vec3(0.f), 10.f, 1u << 1, {1, 3}},
      {"layers 2 and 6", Vec3(0.f), 10.f, (1u << 2) | (1u << 6), {2, 5}},
      {"empty mask", Vec3(0.f), 10.f, 0u, {}},
      {"just short of a box corner", {2.2f, 0.7f, 0.7f}, 0.4f, ~0u, {}},
      {"just over a box corner", {2.2f, 0.7f, 0.7f}, 0.45f, ~0u, {2}},
      {"turned box reaches further along its diagonal", {-2.7f, 0.f, 0.f}, 0.05f, ~0u, {5}},
      {"turned box leaves its unturned corner empty", {-3.05f, 0.f, 0.95f}, 0.05f, ~0u, {}},
      {"beside a capsule's rounded end", {0.2f, 0.95f, 3.f}, 0.01f, ~0u, {}},
      {"on a capsule's side", {0.3f, 0.5f, 3.f}, 0.06f, ~0u, {3}},
      {"a point inside a sphere", {0.1f, 0.1f, 0.f}, 0.f, ~0u, {1}},
  };
  for (const Case& k : kCases) EXPECT_EQ(query(k.c, k.r, k.mask), k.found) << k.name;
}

TEST_F(PhysicsWorldTest, OverlapSphereListsBodiesInCreationOrderAfterSlotsAreReused) {
  BodyId first = add(sphere(0.5f), 1, Vec3(0.f));
  add(sphere(0.5f), 2, Vec3(0.f));
  add(sphere(0.5f), 3, Vec3(0.f));
  world->destroy(first);
  add(sphere(0.5f), 4, Vec3(0.f));  // takes the first body's slot
  // Listing by slot would give 4, 2, 3.
  EXPECT_EQ(query(Vec3(0.f), 1.f), (Users{2, 3, 4}));
}

TEST_F(PhysicsWorldTest, QueryFollowsPlacementsMadeSinceTheLastStep) {
  BodyId k = add(sphere(0.5f, Motion::Kinematic), 1, Vec3(0.f));
  BodyId s = add(box(Vec3(1.f)), 2, Vec3(0.f));
  BodyId d = add(weightless(sphere(0.5f, Motion::Dynamic)), 3, Vec3(0.f));
  run(1);
  const Vec3 far{30.f, 0.f, 0.f};
  // One body of each motion is moved, with no step before the queries: the old place must be empty
  // and the new one filled at once.
  for (BodyId id : {k, s, d}) world->setPose(id, far, kNoTurn, Vec3(1.f));
  EXPECT_EQ(query(Vec3(0.f), 1.f), Users{});
  EXPECT_EQ(query(far, 0.1f), (Users{1, 2, 3}));

  // A dynamic body that the step moved is found where it went.
  world->setVelocity(d, {0.f, 0.f, 50.f});
  run(1);
  // One step at 50 units per second carries the ball 1 unit. At its old place it would end 0.4
  // short of this probe, as would the two bodies that stayed.
  EXPECT_EQ(query(far + Vec3(0.f, 0.f, 1.f), 0.1f), Users{3});
}

TEST_F(PhysicsWorldTest, ScaleAndCentreShapeTheBody) {
  struct Case {
    const char* name;
    BodyDesc desc;
    Vec3 scale;
    Vec3 point;
    bool hit;
  };
  BodyDesc raised = box(Vec3(1.f));
  raised.center = {0.f, 1.f, 0.f};
  // Each shape is probed just inside and just outside its scaled surface. The capsule's height
  // becomes 2 * 3 = 6, so its top is at 3, and its radius 0.5 * 2 = 1, the larger of x and z. A
  // negative scale counts by its size. The raised box has its centre at 1 * 2 = 2 and half size 1,
  // so it spans y from 1 to 3.
  const Case kCases[] = {
      {"sphere takes the largest scale", sphere(0.5f), {1.f, 3.f, 1.f}, {1.4f, 0.f, 0.f}, true},
      {"sphere radius 1.5", sphere(0.5f), {1.f, -3.f, 1.f}, {1.6f, 0.f, 0.f}, false},
      {"capsule height takes y", capsule(0.5f, 2.f), {2.f, 3.f, 0.5f}, {0.f, 2.9f, 0.f}, true},
      {"capsule top at 3", capsule(0.5f, 2.f), {2.f, 3.f, 0.5f}, {0.f, 3.1f, 0.f}, false},
      {"capsule radius takes x and z", capsule(0.5f, 2.f), {2.f, 3.f, 0.5f}, {0, 0, .95f}, true},
      {"capsule radius 1", capsule(0.5f, 2.f), {2.f, 3.f, 0.5f}, {1.05f, 0.f, 0.f}, false},
      {"box per axis", box(Vec3(1.f)), {4.f, 1.f, 1.f}, {1.9f, 0.f, 0.f}, true},
      {"box narrow in y", box(Vec3(1.f)), {4.f, 1.f, 1.f}, {0.f, 0.6f, 0.f}, false},
      {"centre scales with the body", raised, Vec3(2.f), {0.f, 2.9f, 0.f}, true},
      {"centre lifts the box off the origin", raised, Vec3(2.f), {0.f, 0.9f, 0.f}, false},
  };
  for (const Case& k : kCases) {
    reset(allLayersInteract());
    add(k.desc, 1, Vec3(0.f), kNoTurn, k.scale);
    EXPECT_EQ(query(k.point, 0.f).size(), k.hit ? 1u : 0u) << k.name;
  }

  // Scaling through placement, for bodies that grow into place.
  reset(allLayersInteract());
  BodyId grows = add(sphere(0.5f, Motion::Kinematic, true), 1, Vec3(0.f));
  ASSERT_TRUE(query({0.9f, 0.f, 0.f}, 0.f).empty());
  world->setPose(grows, Vec3(0.f), kNoTurn, Vec3(2.f));
  EXPECT_EQ(query({0.9f, 0.f, 0.f}, 0.f), Users{1});

  // Growing into a collider meets it; shrinking away and growing again meets it again.
  add(box(Vec3(1.f)), 2, {1.6f, 0.f, 0.f});
  // The box's near face is at x = 1.1. Scale 2 gives radius 1 and falls short, 2.4 gives 1.2 and
  // touches, the repeat stays in touch, and 1 lets go before the last growth meets it again.
  for (float s : {2.f, 2.4f, 2.4f, 1.f, 2.4f}) {
    world->setPose(grows, Vec3(0.f), kNoTurn, Vec3(s));
    run(1);
  }
  EXPECT_EQ(entries, std::vector<Contact>(2, {1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Motion

TEST_F(PhysicsWorldTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float vx;  // after one step, mass 2, push of 10 along x
  };
  // In numbers: 0.1, 0.2, 5 and 10. Force and Acceleration act over the step's time, and mass
  // divides only Force and Impulse.
  const Case kCases[] = {
      {ForceMode::Force, 10.f / 2.f * kStep},
      {ForceMode::Acceleration, 10.f * kStep},
      {ForceMode::Impulse, 10.f / 2.f},
      {ForceMode::VelocityChange, 10.f},
  };
  for (const Case& k : kCases) {
    reset(allLayersInteract());
    BodyDesc d = weightless(sphere(0.5f, Motion::Dynamic));
    d.mass = 2.f;
    BodyId b = add(d, 1, Vec3(0.f));
    world->addForce(b, {10.f, 0.f, 0.f}, k.mode, Space::World);
    run(1);
    EXPECT_NEAR(world->velocity(b).x, k.vx, 1e-4f) << int(k.mode);
    // A second step without a new push shows that the first was used up and not kept for later
    // steps.
    run(1);
    EXPECT_NEAR(world->velocity(b).x, k.vx, 1e-4f) << "pushed once only, mode " << int(k.mode);
  }
}

TEST_F(PhysicsWorldTest, LocalPushIsTurnedByTheBodyRotation) {
  BodyId b = add(weightless(sphere(0.5f, Motion::Dynamic)), 1, Vec3(0.f), yaw(90.f));
  world->addForce(b, {0.f, 0.f, 1.f}, ForceMode::VelocityChange, Space::Local);
  // Read with no step in between: a velocity change shows at once.
  Vec3 v = world->velocity(b);
  EXPECT_NEAR(v.x, 1.f, 1e-5f);
  EXPECT_NEAR(v.y, 0.f, 1e-5f);
  EXPECT_NEAR(v.z, 0.f, 1e-5f);
  // The same vector in world space adds along z, on top of the x the turned push gave.
  world->addForce(b, {0.f, 0.f, 1.f}, ForceMode::VelocityChange, Space::World);
  v = world->velocity(b);
  EXPECT_NEAR(v.x, 1.f, 1e-5f);
  EXPECT_NEAR(v.z, 1.f, 1e-5f);
}

TEST_F(PhysicsWorldTest, KinematicBodyFollowsTargetsAndIgnoresPushes) {
  BodyId k = add(sphere(0.5f, Motion::Kinematic), 1, {0.f, 5.f, 0.f});
  run(10, [&](int i) {
    world->setPose(k, {0.1f * float(i + 1), 5.f, 0.f}, kNoTurn, Vec3(1.f));
    // Both calls come after the placement and must leave no trace: the velocity reported is the
    // distance between targets over the step's time, 0.1 / 0.02 = 5 along x and none along y.
    world->addForce(k, {0.f, 100.f, 0.f}, ForceMode::VelocityChange, Space::World);
    world->setVelocity(k, {0.f, 100.f, 0.f});
  });
  EXPECT_EQ(position(k), Vec3(1.f, 5.f, 0.f));
  EXPECT_NEAR(world->velocity(k).x, 0.1f / kStep, 1e-3f);
  EXPECT_NEAR(world->velocity(k).y, 0.f, 1e-3f);
}

TEST_F(PhysicsWorldTest, KinematicBodyTurnedDynamicFallsAndBackStops) {
  BodyId b = add(sphere(0.5f, Motion::Kinematic), 1, {0.f, 5.f, 0.f});
  run(10);
  EXPECT_EQ(position(b).y, 5.f);
  world->setMotion(b, Motion::Dynamic);
  EXPECT_EQ(world->motion(b), Motion::Dynamic);
  run(20);
  // 20 steps of free fall, velocity first: v = g t, and the drop sums the steps' velocities.
  EXPECT_NEAR(position(b).y, 5.f - 9.81f * kStep * kStep * 20.f * 21.f / 2.f, 0.01f);
  // About 3.92 downwards, after a drop of 0.824. The continuous formula would give a drop of
  // 0.785, which the tolerance of 0.01 above tells apart.
  EXPECT_NEAR(world->velocity(b).y, -9.81f * 20.f * kStep, 0.01f);

  world->setMotion(b, Motion::Kinematic);
  float y = position(b).y;
  // Turning kinematic drops the falling speed at once, so the body holds its height from here on.
  EXPECT_EQ(world->velocity(b), Vec3(0.f));
  run(10);
  EXPECT_EQ(position(b).y, y);
}

// A trigger that stops being dynamic leaves the library's world for the grid: it stays where it
// fell, for queries and for pairs, until it is placed again.
TEST_F(PhysicsWorldTest, FallenTriggerTurnedKinematicStaysWhereItFell) {
  BodyId b = add(sphere(0.5f, Motion::Dynamic, true), 1, {0.f, 5.f, 0.f});
  run(30);
  const float y = position(b).y;
  // Thirty steps drop it about 1.8 units, so its old place at y = 5 and the place where it fell
  // are well apart for the queries below.
  ASSERT_LT(y, 4.f);
  world->setMotion(b, Motion::Kinematic);
  EXPECT_EQ(position(b).y, y);
  EXPECT_EQ(query({0.f, y, 0.f}, 0.1f), Users{1});
  EXPECT_EQ(query({0.f, 5.f, 0.f}, 0.1f), Users{});
  // The centres are 0.9 apart and the radii add up to 1, so the two overlap only if pairs are
  // looked for where the trigger fell, not where it was first placed.
  add(sphere(0.5f), 2, {0.f, y - 0.9f, 0.f});  // a static solid just under it
  run(1);
  EXPECT_EQ(entries, (std::vector<Contact>{{1, 2}}));
  world->setPose(b, {3.f, 5.f, 0.f}, kNoTurn, Vec3(1.f));
  EXPECT_EQ(query({0.f, y, 0.f}, 0.1f), Users{});
  EXPECT_EQ(query({3.f, 5.f, 0.f}, 0.1f), Users{1});
}

TEST_F(PhysicsWorldTest, GravityFlagHoldsADynamicBodyUp) {
  BodyId b = add(weightless(sphere(0.5f, Motion::Dynamic)), 1, {0.f, 5.f, 0.f});
  run(20);
  // Exact equality is meant: without gravity the body must not drift at all.
  EXPECT_EQ(position(b).y, 5.f);
  world->setGravity(b, true);
  // Enough for a fall of about 0.8 units, provided that switching gravity on also wakes a body at
  // rest.
  run(20);
  EXPECT_LT(position(b).y, 4.5f);
}

TEST_F(PhysicsWorldTest, DynamicBodyRestsOnItsShapeWhateverItsCentre) {
  add(kGround, 1, kGroundPos);
  BodyDesc d = sphere(0.5f, Motion::Dynamic);
  d.center = {0.f, 0.5f, 0.f};  // the object's origin at the bottom of the ball
  BodyId b = add(d, 2, {3.f, 2.f, 0.f});
  run(150);
  // The position is that of the object's origin, 0.5 below the ball's centre, so it comes to rest
  // at 0 and not at 0.5.
  EXPECT_NEAR(position(b).y, 0.f, 0.05f);
  EXPECT_NEAR(position(b).x, 3.f, 0.05f);
}

// A robot of the army is a kinematic trigger without gravity; when it is blown up its collider
// turns solid, its body free under gravity with interpolation, and it is thrown.
TEST_F(PhysicsWorldTest, ThrownRobotFliesAndLandsAsASolidBody) {
  add(kGround, 1, kGroundPos);
  BodyDesc robot = weightless(capsule(0.25f, 1.f, Motion::Kinematic, true));
  robot.layer = 6;
  // The lower end hangs 0.1 above the ground, so the trigger stays silent until it is thrown.
  BodyId r = add(robot, 2, {0.f, 0.6f, 0.f}, yaw(90.f));
  run(5);
  ASSERT_TRUE(entries.empty());

  // Turned solid before it is thrown, so its landing must show up as a collision begin and not as
  // a trigger entry.
  world->setTrigger(r, false);
  world->setMotion(r, Motion::Dynamic);
  world->setGravity(r, true);
  world->setInterpolate(r, true);
  // The yaw of 90 degrees turns local z into world x, so the push arrives as (2, 5, 0).
  world->addForce(r, {0.f, 5.f, 2.f}, ForceMode::VelocityChange, Space::Local);
  Vec3 v = world->velocity(r);
  EXPECT_NEAR(v.x, 2.f, 1e-4f);
  EXPECT_NEAR(v.y, 5.f, 1e-4f);
  EXPECT_NEAR(v.z, 0.f, 1e-4f);

  run(5);
  Vec3 before = position(r);
  run(1);
  Vec3 after = position(r);
  Vec3 mid;
  Quat q;
  // Halfway between the poses of the last two steps. The distance check below makes sure the robot
  // really moved, since a still body would pass the midpoint test without proving it.
  world->interpolatedPose(r, 0.5f, mid, q);
  EXPECT_NEAR(glm::distance(mid, (before + after) * 0.5f), 0.f, 1e-4f);
  EXPECT_GT(glm::distance(before, after), 0.05f);

  run(150);
  EXPECT_EQ(begins, (std::vector<Contact>{{1, 2}}));
  EXPECT_TRUE(entries.empty());
  EXPECT_GT(position(r).x, 1.f);
  EXPECT_NEAR(position(r).z, 0.f, 0.2f);
  EXPECT_GT(position(r).y, 0.f);
  // The centre is at 0.5 if the capsule ends up standing and 0.25 if it lies flat, so the range
  // admits either but not one sunk into the ground or still in the air.
  EXPECT_LT(position(r).y, 0.6f);
}

}  // namespace
}  // namespace bm::phys
