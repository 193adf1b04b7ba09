// Colliders and rigid bodies on the real frame loop: which pairs notify, queries, forces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics/physics.h"

namespace bm::test {
namespace {

std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

/// Logs the notifications its object gets, as "me>other:trigger" or "me>other:collision".
class Probe : public Component {
 public:
  static constexpr const char* kTypeName = "Probe";
  void onTriggerEnter(Collider& other) override { events().push_back(object()->name() + ">" + other.object()->name() + ":trigger"); }
  void onCollisionEnter(const Collision& c) override { events().push_back(object()->name() + ">" + c.object->name() + ":collision"); }
};

enum class Kind { Static, StaticTrigger, KinematicTrigger, KinematicSolid, Dynamic, DynamicTrigger };

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    Layers::current() = Layers();
    Layers::current().set(6, "Robot");
    Layers::current().set(9, "Tank");
    Layers::current().setCollides(6, 6, false);
    physics = std::make_unique<PhysicsSystem>(engine);
  }
  void TearDown() override {
    engine.unloadScene();
    physics.reset();
  }
  SceneObject* make(const std::string& name, Kind kind, Vec3 at, int layer = 0) {
    SceneObject* o = engine.createObject(name);
    o->setPosition(at);
    o->setLayer(layer);
    o->addComponent<Probe>();
    if (kind != Kind::Static && kind != Kind::StaticTrigger) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->isKinematic = kind == Kind::KinematicTrigger || kind == Kind::KinematicSolid;
      rb->useGravity = false;
    }
    auto* c = o->addComponent<SphereCollider>();
    c->isTrigger = kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger || kind == Kind::DynamicTrigger;
    return o;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(0.02f);
  }
  Engine engine;
  std::unique_ptr<PhysicsSystem> physics;
};

struct PairCase {
  const char* name;
  Kind mover, other;
  int moverLayer, otherLayer;
  std::vector<std::string> expected;  // in delivery order
};

TEST_F(PhysicsTest, PairKindsGiveTheirNotificationsOnce) {
  const PairCase cases[] = {
      {"kinematic trigger vs static collider", Kind::KinematicTrigger, Kind::Static, 0, 0, {"A>B:trigger", "B>A:trigger"}},
      {"kinematic trigger vs kinematic trigger", Kind::KinematicTrigger, Kind::KinematicTrigger, 0, 0, {"A>B:trigger", "B>A:trigger"}},
      {"kinematic trigger vs static trigger", Kind::KinematicTrigger, Kind::StaticTrigger, 0, 0, {"A>B:trigger", "B>A:trigger"}},
      {"dynamic trigger vs static collider", Kind::DynamicTrigger, Kind::Static, 0, 0, {"A>B:trigger", "B>A:trigger"}},
      {"static trigger vs static collider", Kind::StaticTrigger, Kind::Static, 0, 0, {}},
      {"kinematic solid vs kinematic solid", Kind::KinematicSolid, Kind::KinematicSolid, 0, 0, {}},
      {"kinematic trigger vs static, layers that never meet", Kind::KinematicTrigger, Kind::KinematicTrigger, 6, 6, {}},
      {"kinematic trigger vs static, other layers", Kind::KinematicTrigger, Kind::Static, 6, 9, {"A>B:trigger", "B>A:trigger"}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.unloadScene();
    events().clear();
    SceneObject* a = make("A", c.mover, {-3, 0, 0}, c.moverLayer);
    make("B", c.other, {0, 0, 0}, c.otherLayer);
    // A moves through B and out the other side, one step per frame.
    for (int i = 0; i <= 30; ++i) {
      a->setPosition({-3.f + 0.2f * static_cast<float>(i), 0, 0});
      run(1);
    }
    EXPECT_EQ(events(), c.expected);
  }
}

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
  run(2);
  a->getComponent<SphereCollider>()->setEnabled(true);
  run(2);
  EXPECT_EQ(events().size(), 6u);
}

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
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, LayerMask::fromNames({"Tank"}))), (std::vector<std::string>{"T"}));
  robot1->getComponent<SphereCollider>()->setEnabled(false);
  robot2->setActive(false);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 5, robots).empty());
  // A layer change counts at once, before the next step.
  tank->setLayer(6);
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 5, robots)), (std::vector<std::string>{"T"}));
}

TEST_F(PhysicsTest, VelocityChangeInTheBodysOwnAxes) {
  SceneObject* o = make("Body", Kind::Dynamic, {0, 10, 0});
  o->setEulerAngles({0, 90, 0});
  run(1);
  o->getComponent<Rigidbody>()->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
  Vec3 v = o->getComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(v.x, 1.f, 1e-4f);
  EXPECT_NEAR(v.z, 0.f, 1e-4f);
  run(50);  // one second at 1 unit per second along world x
  EXPECT_NEAR(o->position().x, 1.f, 0.03f);
}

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

}  // namespace
}  // namespace bm::test
