// Colliders and rigid bodies on the real frame loop: which pairs notify, queries, forces.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "scratch_file.h"

namespace bm::test {
namespace {

// Runs colliders and rigid bodies through Engine::frame and checks which notifications come out,
// in which order, and what queries, forces and level loading then report. Probes on the test
// objects append to the one list returned here, so the order of its entries is the delivery order
// across the whole scene. The fixture empties it before each test. A test that plays several cases
// must also empty it between them, after unloading the scene, or one case's entries count against
// the next. A typical case builds objects, runs frames, then compares the list with the expected
// strings.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

/// Logs the notifications its object gets, as "me>other:trigger" or "me>other:collision".
class Probe : public Component {
 public:
  static constexpr const char* kTypeName = "Probe";
  void onTriggerEnter(Collider& other) override {
    // The name logged after ">" comes from the other collider's own object, not from the body it
    // belongs to. That is why a compound's partner logs "B>Part" and not "B>Root".
    events().push_back(object()->name() + ">" + other.object()->name() + ":trigger");
  }
  void onCollisionEnter(const Collision& c) override {
    events().push_back(object()->name() + ">" + c.object->name() + ":collision");
    // Only the latest collision is kept, overwriting the one before; how many there were is read
    // from the log.
    last = c;
  }
  Collision last;
};

/// On every trigger entry it hears, does `action` to `target`, as a gate's handler closing the
/// other gate of its pair.
class Closer : public Component {
 public:
  static constexpr const char* kTypeName = "Closer";
  enum class Action { DisableCollider, Deactivate, Destroy };
  void onTriggerEnter(Collider&) override {
    // Runs inside the delivery of a step's notifications, so whatever it does to the target
    // happens while others from the same step may still be waiting.
    switch (action) {
      case Action::DisableCollider:
        target->getComponent<Collider>()->setEnabled(false);
        break;
      case Action::Deactivate:
        target->setActive(false);
        break;
      case Action::Destroy:
        target->engine().destroy(target);
        break;
    }
  }
  // Must be set before the first trigger entry, since the handler uses it without a null check.
  // After a Destroy it points at an object that was given up, so that action suits a Closer that
  // hears a single entry.
  SceneObject* target = nullptr;
  Action action = Action::DisableCollider;
};

// One name for two choices: the body (none for the Static kinds, else kinematic or simulated) and
// whether the collider is a trigger. make() reads both halves, makeBody() only the body half.
enum class Kind { Static, StaticTrigger, KinematicTrigger, KinematicSolid, Dynamic, DynamicTrigger };

// Keeps one engine and one physics system per test. Objects come from make() or makeBody(), and
// nothing is simulated until run(). Tests that loop over cases reuse the same engine and call
// unloadScene() to start each case with an empty scene.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    registerPhysicsComponents();
    // The layer table is reached through a global accessor, so it is put back to its defaults
    // first; names and pair rules set by an earlier test would otherwise still apply.
    Layers::current() = Layers();
    Layers::current().set(6, "Robot");
    Layers::current().set(9, "Tank");
    // Layer 6 does not meet itself but still meets 0 and 9. Tests use two objects on layer 6 as a
    // pair that must stay silent even while overlapping.
    Layers::current().setCollides(6, 6, false);
    physics = std::make_unique<PhysicsSystem>(engine);
  }
  void TearDown() override {
    // The scene goes first, so that its colliders leave the physics world while that world still
    // exists. The physics system in turn goes before the engine it was built on.
    engine.unloadScene();
    physics.reset();
  }
  // Makes a probe with a sphere collider of the default radius, 0.5, so two such objects overlap
  // when their centres are less than 1 apart. The position is in world space even with a parent: a
  // part made at {-3, 0, 2} under a root at {-3, 0, 0} rides 2 to its side.
  SceneObject* make(const std::string& name, Kind kind, Vec3 at, int layer = 0, SceneObject* parent = nullptr) {
    SceneObject* o = engine.createObject(name, parent);
    o->setPosition(at);
    o->setLayer(layer);
    o->addComponent<Probe>();
    if (kind != Kind::Static && kind != Kind::StaticTrigger) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->isKinematic = kind == Kind::KinematicTrigger || kind == Kind::KinematicSolid;
      // Without gravity a simulated body stays where the test puts it; tests about falling or
      // resting turn it on themselves.
      rb->useGravity = false;
    }
    auto* c = o->addComponent<SphereCollider>();
    c->isTrigger = kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger || kind == Kind::DynamicTrigger;
    return o;
  }
  /// An object with a Probe and, unless `body` is Static, a Rigidbody of that kind, but no collider.
  SceneObject* makeBody(const std::string& name, Kind body, Vec3 at, SceneObject* parent = nullptr) {
    SceneObject* o = engine.createObject(name, parent);
    o->setPosition(at);
    o->addComponent<Probe>();
    // Only Static means no body here. StaticTrigger would get a simulated Rigidbody, so callers
    // pass Static for a plain object.
    if (body != Kind::Static) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->isKinematic = body == Kind::KinematicTrigger || body == Kind::KinematicSolid;
      rb->useGravity = false;
    }
    return o;
  }
  // Each frame lasts 0.02 seconds, so 50 frames are one second of play. The tests count on one
  // physics step per frame.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(0.02f);
  }
  Engine engine;
  std::unique_ptr<PhysicsSystem> physics;
};

// The expected list is compared whole, so an extra, missing or reordered notification fails the
// case. An empty list means that the pair must stay silent.
struct PairCase {
  const char* name;
  Kind mover, other;
  int moverLayer, otherLayer;
  std::vector<std::string> expected;  // in delivery order
};

// The rule the table shows: a pair notifies when at least one side is a trigger, at least one side
// has a body, and their layers meet. Both sides are then told, the mover first.
TEST_F(PhysicsTest, PairKindsGiveTheirNotificationsOnce) {
  const PairCase cases[] = {
      {"kinematic trigger vs static collider",
       Kind::KinematicTrigger,
       Kind::Static,
       0,
       0,
       {"A>B:trigger", "B>A:trigger"}},
      {"kinematic trigger vs kinematic trigger",
       Kind::KinematicTrigger,
       Kind::KinematicTrigger,
       0,
       0,
       {"A>B:trigger", "B>A:trigger"}},
      {"kinematic trigger vs static trigger",
       Kind::KinematicTrigger,
       Kind::StaticTrigger,
       0,
       0,
       {"A>B:trigger", "B>A:trigger"}},
      {"dynamic trigger vs static collider", Kind::DynamicTrigger, Kind::Static, 0, 0, {"A>B:trigger", "B>A:trigger"}},
      {"static trigger vs static collider", Kind::StaticTrigger, Kind::Static, 0, 0, {}},
      {"kinematic solid vs kinematic solid", Kind::KinematicSolid, Kind::KinematicSolid, 0, 0, {}},
      {"kinematic trigger vs static, layers that never meet", Kind::KinematicTrigger, Kind::KinematicTrigger, 6, 6, {}},
      {"kinematic trigger vs static, other layers",
       Kind::KinematicTrigger,
       Kind::Static,
       6,
       9,
       {"A>B:trigger", "B>A:trigger"}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    events().clear();
    SceneObject* a = make("A", c.mover, {-3, 0, 0}, c.moverLayer);
    make("B", c.other, {0, 0, 0}, c.otherLayer);
    // A moves through B and out the other side, one step per frame.
    for (int i = 0; i <= 30; ++i) {
      // Goes from x = -3 to x = 3 in 31 frames. The spheres overlap while |x| is below 1, about
      // ten frames in a row, so a notification repeated during the overlap would show up as extra
      // entries.
      a->setPosition({-3.f + 0.2f * static_cast<float>(i), 0, 0});
      run(1);
    }
    EXPECT_EQ(events(), c.expected);
  }
}

// The sync sends what changed on a collider since the last step, whatever it is.
TEST_F(PhysicsTest, AColliderChangedInPlayCountsFromTheNextStep) {
  // Each case starts as a pair that is silent for exactly one reason (distance, layer, no trigger
  // or no body), and its change removes just that reason.
  struct ChangeCase {
    const char* name;
    Kind a;
    Vec3 at;
    int layer;
    std::function<void(SceneObject&)> change;
  };
  // The cases' lambdas capture this by reference, so they may only be called while this test body
  // is running.
  auto sphereOf = [](SceneObject& o) { return o.getComponent<SphereCollider>(); };
  // The distances are chosen around the touching distance. At x = 2 the default radii reach 0.5 +
  // 0.5 = 1, too short, while 1.6 + 0.5 = 2.1 reaches. Moving the centre by -1.2 leaves 0.8
  // between the spheres, below 1.
  const ChangeCase cases[] = {
      {"radius grows", Kind::KinematicTrigger, {2, 0, 0}, 0, [&](SceneObject& o) { sphereOf(o)->radius = 1.6f; }},
      {"centre moves",
       Kind::KinematicTrigger,
       {2, 0, 0},
       0,
       [&](SceneObject& o) {
         sphereOf(o)->center = {-1.2f, 0, 0};
       }},
      {"layer turns to one that meets", Kind::KinematicTrigger, {0.5f, 0, 0}, 6, [](SceneObject& o) { o.setLayer(0); }},
      {"solid turns trigger",
       Kind::KinematicSolid,
       {0.5f, 0, 0},
       0,
       [&](SceneObject& o) { sphereOf(o)->isTrigger = true; }},
      {"static turns kinematic",
       Kind::StaticTrigger,
       {0.5f, 0, 0},
       0,
       [](SceneObject& o) { o.addComponent<Rigidbody>()->isKinematic = true; }},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    events().clear();
    SceneObject* a = make("A", c.a, c.at, c.layer);
    // B sits on layer 6, which only matters to the case where A starts on 6 as well; the other
    // cases put A on layer 0, which meets it.
    make("B", Kind::Static, {0, 0, 0}, 6);
    run(2);
    // Proves the pair was silent before the change, so that the entries after it can only come
    // from the change.
    ASSERT_TRUE(events().empty());
    c.change(*a);
    run(1);
    EXPECT_EQ(events(), (std::vector<std::string>{"A>B:trigger", "B>A:trigger"}));
  }
}

// The ball falls from y = 3 for three seconds. A bounce or a resting contact counted as a new
// collision would add entries to the two expected.
TEST_F(PhysicsTest, ABodyDroppedOnTheGroundCollidesOnceAndRests) {
  SceneObject* ground = engine.createObject("Ground");
  ground->addComponent<BoxCollider>()->size = {20, 1, 20};
  ground->addComponent<Probe>();
  SceneObject* ball = make("Ball", Kind::Dynamic, {0, 3, 0});
  ball->getComponent<Rigidbody>()->useGravity = true;
  run(150);
  EXPECT_EQ(events(), (std::vector<std::string>{"Ground>Ball:collision", "Ball>Ground:collision"}));
  EXPECT_NEAR(ball->position().y, 1.0f, 0.05f);  // ground top at 0.5, radius 0.5
  EXPECT_NEAR(ball->getComponent<Rigidbody>()->velocity().y, 0.f, 0.05f);
}

TEST_F(PhysicsTest, AFrozenBodySlidesUprightWhereAFreeOneTipsOver) {
  // The free run is the control: it shows that the same push really does tip the capsule, so
  // staying upright in the other run is due to freezeRotation.
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "free");
    engine.unloadScene();
    SceneObject* ground = engine.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {40, 1, 40};
    SceneObject* robot = makeBody("Robot", Kind::Dynamic, {0, 0, 0});
    auto* capsule = robot->addComponent<CapsuleCollider>();
    // A capsule of height 1 centred at 0.5 has its lowest point at the object's origin. The
    // ground's top is at -0.5 + 0.5 = 0, so a robot standing upright has position y = 0.
    capsule->center = {0, 0.5f, 0};
    capsule->radius = 0.3f;
    capsule->height = 1.f;
    auto* rb = robot->getComponent<Rigidbody>();
    rb->useGravity = true;
    rb->freezeRotation = frozen;
    // Lets the capsule settle on the ground before it is pushed.
    run(5);
    rb->setVelocity({6, 0, 0});  // the ground's friction at its feet turns a free capsule over
    // Spins it about z directly as well, which a frozen body must ignore.
    rb->setAngularVelocity({0, 0, 3});
    run(60);
    const Vec3 up = robot->rotation() * Vec3(0, 1, 0);
    if (frozen) {
      EXPECT_NEAR(up.y, 1.f, 1e-5f);
      EXPECT_NEAR(robot->position().y, 0.f, 0.02f);
    } else {
      // up.y is the cosine of the tilt, so below 0.9 means leaning by more than about 26 degrees.
      EXPECT_LT(up.y, 0.9f);
    }
  }
}

// Each meeting adds two entries, one per side. Two meetings by movement give 4, and the one made
// by enabling the collider again brings the total to 6.
TEST_F(PhysicsTest, SeparatingAndMeetingAgainNotifiesAgain) {
  SceneObject* a = make("A", Kind::KinematicTrigger, {0, 0, 0});
  make("B", Kind::Static, {0, 0, 0});
  run(2);
  a->setPosition({5, 0, 0});
  run(2);
  a->setPosition({0, 0, 0});
  run(2);
  EXPECT_EQ(events().size(), 4u);
  // Disabling the collider and enabling it while still overlapping is a new meeting.
  a->getComponent<SphereCollider>()->setEnabled(false);
  // Steps must run while the collider is off, so that the pair is seen to end before it can begin
  // again.
  run(2);
  a->getComponent<SphereCollider>()->setEnabled(true);
  run(2);
  EXPECT_EQ(events().size(), 6u);
}

// Results are compared as ordered lists, so this also pins that R1 comes before R2. "Far" is on
// the robots' layer but 40 away, so only the distance can leave it out.
TEST_F(PhysicsTest, OverlapQueriesFilterByLayerAndSkipDisabledAndInactive) {
  SceneObject* robot1 = make("R1", Kind::KinematicTrigger, {1, 0, 0}, 6);
  SceneObject* robot2 = make("R2", Kind::KinematicTrigger, {2, 0, 0}, 6);
  SceneObject* tank = make("T", Kind::Static, {0, 0, 3}, 9);
  make("Far", Kind::Static, {40, 0, 0}, 6);
  run(1);
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->object()->name());
    return out;
  };
  LayerMask robots = LayerMask::fromNames({"Robot"});
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, robots)), (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, LayerMask::fromNames({"Tank"}))),
            (std::vector<std::string>{"T"}));
  // No step runs between these two lines and the query: taking a collider out of play must show in
  // queries at once.
  robot1->getComponent<SphereCollider>()->setEnabled(false);
  robot2->setActive(false);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 5, robots).empty());
  // A layer change counts at once, before the next step.
  tank->setLayer(6);
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, robots)), (std::vector<std::string>{"T"}));
  // So does one made while the collider was away and the step since then.
  run(1);
  // The layer changes while the object is inactive and a step passes before it returns. The query
  // for tanks must then find R2 right after activation, and no longer T, which moved to layer 6
  // above.
  robot2->setLayer(9);
  run(1);
  robot2->setActive(true);
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, LayerMask::fromNames({"Tank"}))),
            (std::vector<std::string>{"R2"}));
}

// A turn of 90 degrees about y points the body's own z axis along world x, so a push of {0, 0, 1}
// must come out as a velocity of {1, 0, 0}.
TEST_F(PhysicsTest, VelocityChangeInTheBodysOwnAxes) {
  SceneObject* o = make("Body", Kind::Dynamic, {0, 10, 0});
  o->setEulerAngles({0, 90, 0});
  run(1);
  o->getComponent<Rigidbody>()->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
  // Read before another step runs: a VelocityChange shows in the velocity immediately.
  Vec3 v = o->getComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(v.x, 1.f, 1e-4f);
  EXPECT_NEAR(v.z, 0.f, 1e-4f);
  run(50);  // one second at 1 unit per second along world x
  EXPECT_NEAR(o->position().x, 1.f, 0.03f);
}

// The body mode is changed through plain fields in play, so the following steps must pick up the
// switch. The kinematic phase first shows that the body holds its height exactly.
TEST_F(PhysicsTest, SwitchingAKinematicBodyToFreeWithGravityMakesItFall) {
  SceneObject* o = make("Robot", Kind::KinematicTrigger, {0, 5, 0});
  run(10);
  EXPECT_FLOAT_EQ(o->position().y, 5.f);
  auto* rb = o->getComponent<Rigidbody>();
  rb->isKinematic = false;
  rb->useGravity = true;
  o->getComponent<SphereCollider>()->isTrigger = false;
  run(25);  // half a second
  EXPECT_LT(o->position().y, 4.f);
}

// ---- colliders that belong to an ancestor's body ---------------------------------------------

struct CompoundCase {
  const char* name;
  Kind root;    // the body on the root (Static: none)
  // "Mid" carries a Probe but neither body nor collider, so if notifications went to every
  // ancestor it would appear in the log.
  bool middle;  // the collider sits two levels down, under a plain "Mid" object
  Kind part;    // the collider's own object: a Rigidbody of its own unless Static/StaticTrigger
  Kind other;   // what it meets
  std::vector<std::string> expected;
};

// The collider's own object hears first, then the object holding its body, then the other side.
// When the collider has a body on its own object, that is its body and the parent hears nothing.
TEST_F(PhysicsTest, ACollidersNotificationsReachItsObjectAndItsBodysObject) {
  const CompoundCase cases[] = {
      {"trigger part of a kinematic body",
       Kind::KinematicTrigger,
       false,
       Kind::StaticTrigger,
       Kind::Static,
       {"Part>B:trigger", "Root>B:trigger", "B>Part:trigger"}},
      {"solid part of a kinematic body meets a static trigger",
       Kind::KinematicTrigger,
       false,
       Kind::Static,
       Kind::StaticTrigger,
       {"Part>B:trigger", "Root>B:trigger", "B>Part:trigger"}},
      {"part two levels down: the middle object hears nothing",
       Kind::KinematicTrigger,
       true,
       Kind::StaticTrigger,
       Kind::Static,
       {"Part>B:trigger", "Root>B:trigger", "B>Part:trigger"}},
      {"trigger part of a simulated body",
       Kind::Dynamic,
       false,
       Kind::StaticTrigger,
       Kind::Static,
       {"Part>B:trigger", "Root>B:trigger", "B>Part:trigger"}},
      {"a child with a body of its own is no part of its parent's",
       Kind::KinematicTrigger,
       false,
       Kind::KinematicTrigger,
       Kind::Static,
       {"Part>B:trigger", "B>Part:trigger"}},
      {"no body anywhere: static against static", Kind::Static, false, Kind::StaticTrigger, Kind::Static, {}},
      {"solid part of a kinematic body against a static solid",
       Kind::KinematicTrigger,
       false,
       Kind::Static,
       Kind::Static,
       {}},
  };
  for (const CompoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    events().clear();
    // The part rides 2 to the side of the root; B stands in the part's way, and a decoy in the
    // root's, where a part placed at its body's origin would meet it.
    SceneObject* root = makeBody("Root", c.root, {-3, 0, 0});
    SceneObject* holder = c.middle ? makeBody("Mid", Kind::Static, {-3, 0, 0}, root) : root;
    SceneObject* part = make("Part", c.part, {-3, 0, 2}, 0, holder);
    make("B", c.other, {0, 0, 2});
    make("Decoy", Kind::Static, {0, 0, 0});
    for (int i = 0; i <= 30; ++i) {
      root->setPosition({-3.f + 0.2f * static_cast<float>(i), 0, 0});
      run(1);
    }
    EXPECT_EQ(events(), c.expected);
    // The part kept its offset from the root: both end at x = 3.
    EXPECT_NEAR(part->position().x, 3.f, 1e-4f);
  }
}

// The slab's top is at -0.5 + 0.5 = 0, so the ball of radius 0.5 rests at y = 0.5. With the slab
// at the root instead, nothing would be under the ball at x = 4.
TEST_F(PhysicsTest, ASolidPartOfAKinematicBodyHoldsABallAndTheCollisionNamesPartAndBody) {
  SceneObject* root = makeBody("Root", Kind::KinematicSolid, {0, 0, 0});
  SceneObject* part = engine.createObject("Part", root);
  part->setLocalPosition({4, -0.5f, 0});
  part->addComponent<Probe>();
  auto* slab = part->addComponent<BoxCollider>();
  slab->size = {2, 1, 2};
  SceneObject* ball = make("Ball", Kind::Dynamic, {4, 2, 0});
  ball->getComponent<Rigidbody>()->useGravity = true;
  run(100);
  EXPECT_EQ(events(), (std::vector<std::string>{"Part>Ball:collision", "Root>Ball:collision", "Ball>Part:collision"}));
  EXPECT_NEAR(ball->position().y, 0.5f, 0.05f) << "the slab is where the part is, not at the root";
  const Collision& seen = ball->getComponent<Probe>()->last;
  EXPECT_EQ(seen.collider, slab);
  // The two differ for a compound: object is the one holding the collider that was hit, rigidbody
  // is the body on its ancestor.
  EXPECT_EQ(seen.object, part);
  EXPECT_EQ(seen.rigidbody, root->getComponent<Rigidbody>());
  EXPECT_EQ(slab->attachedRigidbody(), root->getComponent<Rigidbody>());
  EXPECT_EQ(root->getComponent<Probe>()->last.rigidbody, ball->getComponent<Rigidbody>());
}

// All three spheres overlap, and the pairs with Root or Part include a trigger, so only their
// shared body keeps them silent. The small move checks that motion does not start a meeting
// either.
TEST_F(PhysicsTest, PartsOfOneBodyNeverMeetEachOther) {
  SceneObject* root = make("Root", Kind::KinematicTrigger, {0, 0, 0});
  make("Part", Kind::StaticTrigger, {0.5f, 0, 0}, 0, root);
  make("Solid", Kind::Static, {-0.5f, 0, 0}, 0, root);
  run(3);
  root->setPosition({0.2f, 0, 0});
  run(3);
  EXPECT_EQ(events(), std::vector<std::string>());
}

TEST_F(PhysicsTest, WhichBodyAColliderBelongsToFollowsTheHierarchyAtTheNextStep) {
  SceneObject* plain = makeBody("Plain", Kind::Static, {0, 0, 0});
  SceneObject* other = makeBody("Other", Kind::KinematicTrigger, {10, 0, 0});
  SceneObject* part = make("Part", Kind::StaticTrigger, {0, 0, 0}, 0, plain);
  make("B", Kind::Static, {0, 0, 0});
  run(2);
  EXPECT_EQ(events(), std::vector<std::string>()) << "no body yet: two static colliders";
  EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), nullptr);

  // A Rigidbody added to the parent makes the collider a part of it, from the next step.
  auto* rb = plain->addComponent<Rigidbody>();
  rb->isKinematic = true;
  // attachedRigidbody() follows the hierarchy at once, before any step, while the notifications
  // wait for the next one.
  EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), rb);
  run(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"Part>B:trigger", "Plain>B:trigger", "B>Part:trigger"}));

  // Re-parented under another body: that body's object hears from now on, the old one does not.
  events().clear();
  part->setParent(other);
  EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), other->getComponent<Rigidbody>());
  // Moves the part clear of B and runs a step, so that the old overlap is over and the meeting
  // with C is the only one the new body can report.
  part->setPosition({0, 0, 5});
  run(1);
  // C is made 3 away from the part, beyond the touching distance of 1, so the pair begins only
  // when the part moves onto it.
  make("C", Kind::Static, {0, 0, 8});
  part->setPosition({0, 0, 8});
  run(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"Part>C:trigger", "Other>C:trigger", "C>Part:trigger"}));
}

// A refusal needs all three: a solid collider, a simulated body, and that body sitting on an
// ancestor. Each accepted case changes one of them.
TEST_F(PhysicsTest, OnlyASolidPartOfASimulatedBodyIsRefused) {
  struct Case {
    const char* name;
    Kind root;
    Kind part;
    bool refused;
  };
  const Case cases[] = {
      {"solid part of a simulated body", Kind::Dynamic, Kind::Static, true},
      {"trigger part of a simulated body", Kind::Dynamic, Kind::StaticTrigger, false},
      {"solid part of a kinematic body", Kind::KinematicSolid, Kind::Static, false},
      {"solid child with a simulated body of its own", Kind::Dynamic, Kind::Dynamic, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    SceneObject* root = makeBody("Root", c.root, {0, 0, 0});
    SceneObject* part = make("Part", c.part, {0, 0, 0}, 0, root);
    const Collider& col = *part->getComponent<Collider>();
    // An empty message means that the collider is accepted.
    std::string problem = col.type().validate(col).message();
    EXPECT_EQ(!problem.empty(), c.refused) << problem;
    if (c.refused) {
      EXPECT_NE(problem.find("\"Root\""), std::string::npos) << problem;
    }
  }
}

TEST_F(PhysicsTest, ALevelWithASolidPartOfASimulatedBodyFailsToLoad) {
  std::string path = scratchFile("compound.json");
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the level is loaded from it.
  std::ofstream(path) << R"({"name": "compound", "objects": [
    {"name": "Crate", "components": [{"type": "Rigidbody"}],
     "children": [{"name": "Lid", "components": [{"type": "BoxCollider"}]}]}]})";
  Result<> loaded = engine.loadLevelFile(path);
  EXPECT_FALSE(loaded);
  std::string err = loaded.message();
  // The place names the child that holds the collider, while the reason names the ancestor whose
  // body makes it invalid.
  EXPECT_NE(err.find(path + ": /objects/0/children/0"), std::string::npos) << err;
  EXPECT_NE(err.find("simulated Rigidbody on \"Crate\""), std::string::npos) << err;
}

// ---- notifications taken out of play by an earlier handler -------------------------------------

TEST_F(PhysicsTest, AHandlerThatTakesAColliderOutOfPlayCancelsItsWaitingNotifications) {
  struct Case {
    const char* name;
    bool actorIsGate;  // the first gate acts (else the mover does)
    Closer::Action action;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the first gate disables the other gate's collider",
       true,
       Closer::Action::DisableCollider,
       {"A>G1:trigger", "G1>A:trigger"}},
      {"the first gate deactivates the other gate", true, Closer::Action::Deactivate, {"A>G1:trigger", "G1>A:trigger"}},
      {"the first gate destroys the other gate", true, Closer::Action::Destroy, {"A>G1:trigger", "G1>A:trigger"}},
      {"the mover disables the gate it is told about",
       false,
       Closer::Action::DisableCollider,
       {"A>G1:trigger", "A>G2:trigger", "G2>A:trigger"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    events().clear();
    // Both gates are entered in the same step; A is made first, so its pairs come in gate order.
    SceneObject* a = make("A", Kind::KinematicTrigger, {-3, 0, 0});
    // From the origin each gate is 0.4 away, so A enters both in one step. The gates also overlap
    // each other, but two static triggers do not notify.
    SceneObject* g1 = make("G1", Kind::StaticTrigger, {0, 0, 0.4f});
    SceneObject* g2 = make("G2", Kind::StaticTrigger, {0, 0, -0.4f});
    auto* closer = (c.actorIsGate ? g1 : a)->addComponent<Closer>();
    closer->target = c.actorIsGate ? g2 : g1;
    closer->action = c.action;
    run(1);
    a->setPosition({0, 0, 0});
    run(1);
    EXPECT_EQ(events(), c.expected);
  }
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// Sizes, radii and masses that no shape or body can have fail the level at their place.
TEST_F(PhysicsTest, ImpossibleShapesAndMassesFailAtTheirPlace) {
  struct Case {
    const char* component;  // with its one wrong field
    const char* place;      // below /objects/0/components/0
    const char* reason;
  };
  const Case cases[] = {
      {R"({"type": "SphereCollider", "radius": -0.5})", "/radius", "expected a number at least 0, got -0.5"},
      {R"({"type": "BoxCollider", "size": [1, -2, 1]})", "/size/1", "at least 0, got -2"},
      {R"({"type": "CapsuleCollider", "height": -1})", "/height", "at least 0"},
      {R"({"type": "CapsuleCollider", "radius": -1})", "/radius", "at least 0"},
      {R"({"type": "Rigidbody", "mass": 0})", "/mass", "expected a number above 0, got 0"},
      {R"({"type": "Rigidbody", "mass": -3, "isKinematic": true})", "/mass", "above 0"},
  };
  for (const Case& c : cases) {
    std::string path = scratchFile("shape.json");
    std::ofstream(path) << R"({"objects": [{"name": "A", "components": [)" << c.component << "]}]}";
    Result<> loaded = engine.loadLevelFile(path);
    // Stops the test here if the level loads, because the checks below read the error of a failed
    // result.
    ASSERT_FALSE(loaded) << c.component;
    EXPECT_EQ(loaded.error().place, std::string("/objects/0/components/0") + c.place) << loaded.message();
    EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << loaded.message();
  }
  // Zero-sized shapes are allowed (a flat ground, a point trigger).
  std::string path = scratchFile("flat.json");
  std::ofstream(path) << R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider", "size": [10, 0, 10]},
      {"type": "SphereCollider", "radius": 0}, {"type": "Rigidbody", "mass": 0.001}]}]})";
  Result<> flat = engine.loadLevelFile(path);
  EXPECT_TRUE(flat) << flat.message();
}

}  // namespace
}  // namespace bm::test
