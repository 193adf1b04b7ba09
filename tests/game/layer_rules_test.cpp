// The project's layer table against the game's rules: who must hear whom, and who must not.
// Colliders of the kinds the game gives each thing meet on the project's layers.
#include <string>
#include <vector>

#include "army_fixture.h"

namespace bm::test {
namespace {

std::vector<std::string>& heard() {
  static std::vector<std::string> h;
  return h;
}

class Ear : public Component {
 public:
  static constexpr const char* kTypeName = "Ear";
  void onTriggerEnter(Collider& other) override { heard().push_back(object()->name() + ">" + other.object()->name()); }
  void onCollisionEnter(const Collision& c) override {
    heard().push_back(object()->name() + ">" + c.object->name() + ":hit");
  }
};

enum class Kind { StaticSolid, StaticTrigger, KinematicTrigger, Dynamic };

struct Thing {
  const char* name;
  const char* layer;
  Kind kind;
};

// What the game's objects are, physically.
const Thing kArmyRobot{"ArmyRobot", "Robot", Kind::KinematicTrigger};
const Thing kOtherArmyRobot{"OtherArmyRobot", "Robot", Kind::KinematicTrigger};
const Thing kStray{"Stray", "StrayRobot", Kind::StaticTrigger};
const Thing kOtherStray{"OtherStray", "StrayRobot", Kind::KinematicTrigger};
const Thing kArmyTrigger{"ArmyTrigger", "Default", Kind::KinematicTrigger};
const Thing kLeapingRobot{"LeapingRobot", "Default", Kind::KinematicTrigger};
const Thing kExplodedRobot{"ExplodedRobot", "Robot", Kind::Dynamic};
const Thing kGround{"Ground", "Ground", Kind::StaticSolid};
const Thing kGate{"Gate", "Gate", Kind::StaticTrigger};
const Thing kMine{"Mine", "Mine", Kind::StaticTrigger};
const Thing kObstacle{"Obstacle", "Obstacle", Kind::StaticSolid};
const Thing kShell{"Shell", "Shell", Kind::Dynamic};
const Thing kTankPart{"TankPart", "Tank", Kind::StaticSolid};
const Thing kSoldier{"Soldier", "Soldier", Kind::KinematicTrigger};
const Thing kBurstBlock{"BurstBlock", "Default", Kind::Dynamic};  // a barrier's block, pushed away
// The older crowd scheme: free robots, and the solid soldiers of its level.
const Thing kCrowdRobot{"CrowdRobot", "Crowd", Kind::Dynamic};
const Thing kOtherCrowdRobot{"OtherCrowdRobot", "Crowd", Kind::Dynamic};
const Thing kSolidSoldier{"SolidSoldier", "Soldier", Kind::StaticSolid};
const Thing kSoldierGroup{"SoldierGroup", "SoldierGroup", Kind::StaticTrigger};

class LayerRulesTest : public ArmyTest {
 public:
  void SetUp() override {
    ArmyTest::SetUp();
    heard().clear();
  }
  SceneObject* make(const Thing& t, const Vec3& at) {
    SceneObject* o = engine.createObject(t.name);
    o->setPosition(at);
    const int layer = Layers::current().number(t.layer);
    EXPECT_GE(layer, 0) << t.layer;
    o->setLayer(layer);
    o->addComponent<Ear>();
    if (t.kind == Kind::KinematicTrigger || t.kind == Kind::Dynamic) {
      auto* rb = o->addComponent<Rigidbody>();
      rb->isKinematic = t.kind == Kind::KinematicTrigger;
      rb->useGravity = false;
    }
    o->addComponent<SphereCollider>()->isTrigger = t.kind == Kind::StaticTrigger || t.kind == Kind::KinematicTrigger;
    return o;
  }
};

TEST_F(LayerRulesTest, WhoHearsWhom) {
  struct Case {
    Thing mover, other;
    bool meet;
  };
  const Case cases[] = {
      {kArmyRobot, kStray, true},            // a robot of the army collects a stray robot
      {kArmyRobot, kOtherArmyRobot, false},  // robots of the army never hear each other
      {kOtherStray, kStray, false},          // nor do stray robots
      {kArmyTrigger, kStray, true},          // the army's own trigger collects strays too
      {kArmyTrigger, kGate, true},
      {kArmyRobot, kGate, false},  // a gate counts for the army once, not per robot
      {kArmyRobot, kMine, true},
      {kArmyRobot, kObstacle, true},
      {kExplodedRobot, kGround, true},  // thrown robots land
      {kLeapingRobot, kGround, true},
      {kShell, kGround, true},                // a shell goes off on the ground
      {kShell, kTankPart, false},             // but never on its own tank
      {kShell, kBurstBlock, true},            // nor does it fly through a barrier's blocks
      {kArmyTrigger, kSoldier, true},         // the army runs soldiers down
      {kBurstBlock, kGround, true},           // a burst barrier's blocks land
      {kCrowdRobot, kGround, true},           // the crowd stands on the ground
      {kCrowdRobot, kOtherCrowdRobot, true},  // and its robots push each other
      {kCrowdRobot, kSolidSoldier, true},     // a robot that bumps into a soldier kills it
      {kCrowdRobot, kGate, false},            // the gates are the army's
      {kCrowdRobot, kSoldierGroup, false},    // and so are the groups' boxes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mover.name) + " meets " + c.other.name);
    engine.unloadScene();
    heard().clear();
    SceneObject* mover = make(c.mover, {-3, 0, 0});
    make(c.other, {0, 0, 0});
    for (int i = 0; i <= 30; ++i) {
      mover->setPosition({-3.f + 0.2f * static_cast<float>(i), 0, 0});
      run(1);
    }
    EXPECT_EQ(!heard().empty(), c.meet) << (heard().empty() ? "" : heard().front());
  }
}

TEST_F(LayerRulesTest, AnExplodedRobotComesToRestOnTheGround) {
  SceneObject* ground = make(kGround, {0, -0.5f, 0});
  ground->getComponent<SphereCollider>()->setEnabled(false);
  auto* slab = ground->addComponent<BoxCollider>();
  slab->size = {20, 1, 20};
  SceneObject* robot = make(kExplodedRobot, {0, 3, 0});
  robot->getComponent<Rigidbody>()->useGravity = true;
  run(120);
  EXPECT_NEAR(robot->position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace bm::test
