// The older crowd scheme on the real frame loop: the leader's robots and its attack orders,
// the drag steering, the leap, the wall's dispatch, and the legacy level itself.
#include <cmath>
#include <string>

#include "army_fixture.h"
#include "enemies/soldier.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "legacy/player_controller.h"
#include "legacy/robot_controller.h"
#include "platform/input_script.h"
#include "platform/random.h"

namespace bm::test {
namespace {

class LegacyTest : public ArmyTest {
 public:
  PlayerController& leader() {
    PlayerController* p = PlayerController::instance;
    EXPECT_NE(p, nullptr);
    return *p;
  }
  SceneObject& object(const std::string& path) {
    SceneObject* o = engine.find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  RobotController& robot(const std::string& path) { return *object(path).getComponent<RobotController>(); }
  Soldier& soldier(const std::string& path) { return *object(path).getComponent<Soldier>(); }
  Collider& collider(const std::string& path) { return *object(path).getComponent<Collider>(); }
  int robotChildren() {
    int n = 0;
    for (SceneObject* c : leader().object()->children()) n += c->getComponent<RobotController>() != nullptr;
    return n;
  }
  /// Frames of 0.02 s: one physics step each.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.frame(0.02f);
      Input::endFrame();
    }
  }
  /// tests/data/game/crowd.json, after its robots have had their first frame.
  void loadCrowd() {
    loadGameFile("crowd.json");
    step();
  }
  /// Robot A taken out of the crowd to (0, 0, z) and sent at Soldier 2, as the leader sends one.
  RobotController& sendRobotA(float z) {
    SceneObject& body = object("Crowd/Robot A");
    body.setParent(nullptr);
    body.setPosition({0, 0, z});
    RobotController& r = *body.getComponent<RobotController>();
    r.targetSoldier = &object("Soldier 2");
    r.jump = true;
    return r;
  }
  void loadLegacyLevel() {
    Result<> loaded = engine.loadLevelFile(contentDir() + "/levels/legacy.json");
    ASSERT_TRUE(loaded) << loaded.message();
  }
};

TEST_F(LegacyTest, TheWallDispatchesEachCapitalisedNameToTheLeaderOnlyOnce) {
  struct Case {
    const char* operation;
    int value;
    int count;   // the leader's count afterwards, from 4
    int clones;  // robots added
  };
  const Case cases[] = {
      {"Addition", 5, 9, 5},       {"Multiplication", 3, 12, 8},
      {"Multiplication", 1, 4, 0}, {"Multiplication", 0, 0, 0},  // the count goes, the robots stay
      {"Division", 2, 4, 0},                                     // division and subtraction take nothing away
      {"Subtraction", 3, 4, 0},    {"addition", 5, 4, 0},        // the gates' own names are not the wall's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.value));
    loadCrowd();
    leader().count = 4;
    WallParent& wall = *object("Wall").getComponent<WallParent>();
    const int before = robotChildren();
    wall.DoOperation(c.operation, c.value);
    EXPECT_TRUE(wall.done);
    EXPECT_EQ(leader().count, c.count);
    EXPECT_EQ(robotChildren() - before, c.clones);
    // Done: later calls, with any arguments, do nothing.
    wall.DoOperation(c.operation, c.value);
    wall.DoOperation("Addition", 7);
    EXPECT_EQ(leader().count, c.count);
    EXPECT_EQ(robotChildren() - before, c.clones);
  }
}

TEST_F(LegacyTest, IncreaseClonesAroundTheLeaderAndANegativeSizeOnlyLowersTheCount) {
  loadCrowd();
  SceneObject& lead = *leader().object();
  lead.setPosition({3, 1, 5});
  leader().Increase(-3);
  EXPECT_EQ(leader().count, -1);
  EXPECT_EQ(robotChildren(), 2);

  // Each clone's x is drawn before its z: replaying the draws finds the first clone's place.
  Random::seed(77);
  const float x = Random::range(2.f, 4.f);
  const float z = Random::range(3.f, 8.f);
  Random::seed(77);
  leader().Increase(300);
  EXPECT_EQ(leader().count, 299);
  ASSERT_EQ(robotChildren(), 302);
  const SceneObject& first = *lead.child(3);  // after the look-at point and the two robots
  EXPECT_NEAR(first.position().x, x, 1e-5f);
  EXPECT_NEAR(first.position().z, z, 1e-5f);
  for (int i = 3; i < lead.childCount(); ++i) {
    const SceneObject& r = *lead.child(i);
    ASSERT_NE(r.getComponent<RobotController>(), nullptr);
    EXPECT_GE(r.position().x, 2.f);
    EXPECT_LE(r.position().x, 4.f);
    EXPECT_FLOAT_EQ(r.position().y, 1.f);
    EXPECT_GE(r.position().z, 3.f);
    EXPECT_LE(r.position().z, 8.f);
    EXPECT_NEAR(std::fabs(r.rotation().w), 1.f, 1e-6f);
  }
}

TEST_F(LegacyTest, TheFrontmostRobotLeapsAtEachSoldierAndASoldierLeftOverIsFoundAgain) {
  loadCrowd();
  // The look-at point stands furthest ahead but is no robot: it is never sent.
  EXPECT_EQ(leader().FindNearestRobot(), 2);  // Robot B, at z 2
  object("Soldier 1").setPosition({-2, 0, 6});
  object("Soldier 2").setPosition({0, 0, 6});
  object("Soldier 3").setPosition({2, 0, 6});
  step();
  // One soldier, one robot, in the order of the scan, the frontmost robot first.
  RobotController& a = robot("Robot A");
  RobotController& b = robot("Robot B");
  EXPECT_EQ(b.targetSoldier.get(), &object("Soldier 1"));
  EXPECT_EQ(a.targetSoldier.get(), &object("Soldier 2"));
  EXPECT_TRUE(a.jump && b.jump);
  EXPECT_EQ(a.object()->parent(), nullptr);
  EXPECT_FALSE(collider("Soldier 1").enabled());
  EXPECT_FALSE(collider("Soldier 2").enabled());
  // No robot was left for the third: its collider stays on and the next scan finds it again.
  EXPECT_TRUE(collider("Soldier 3").enabled());
  EXPECT_EQ(object("Crowd/Look At").parent(), leader().object());
  EXPECT_EQ(leader().FindNearestRobot(), -1);
  step(5);
  EXPECT_TRUE(collider("Soldier 3").enabled());

  leader().Increase(1);
  SceneObject* third = leader().object()->child(1);
  step();
  EXPECT_EQ(third->getComponent<RobotController>()->targetSoldier.get(), &object("Soldier 3"));
  EXPECT_FALSE(collider("Soldier 3").enabled());

  // The leaps land: every soldier and every robot sent dies; the robots sent had left the
  // crowd, so the count keeps them.
  step(30);
  for (const char* s : {"Soldier 1", "Soldier 2", "Soldier 3"}) EXPECT_TRUE(soldier(s).isDead) << s;
  for (RobotController* r : {&a, &b, third->getComponent<RobotController>()}) {
    EXPECT_TRUE(r->isDead);
    EXPECT_FALSE(r->jump);
    EXPECT_TRUE(r->explosionParticle->activeSelf());
  }
  EXPECT_EQ(leader().count, 3);
  EXPECT_EQ(robotChildren(), 0);
}

TEST_F(LegacyTest, ARobotThatBumpsIntoASoldierKillsItAndNoRobotIsSpentOnTheDead) {
  loadCrowd();
  object("Soldier 2").setPosition({0, 0, 11});  // just out of the leader's reach
  robot("Crowd/Robot A").rb->setVelocity({0, 0, 30});
  step(30);
  EXPECT_TRUE(soldier("Soldier 2").isDead);
  EXPECT_FALSE(robot("Crowd/Robot A").isDead);
  EXPECT_TRUE(collider("Soldier 2").enabled());  // a bumped soldier keeps its collider

  // Now in reach, the dead soldier gets no robot.
  leader().object()->setPosition({0, 0, 4});
  step(5);
  EXPECT_EQ(robotChildren(), 2);
  EXPECT_FALSE(robot("Crowd/Robot A").jump);
  EXPECT_FALSE(robot("Crowd/Robot B").jump);
  EXPECT_EQ(leader().count, 2);
}

TEST_F(LegacyTest, DraggingSetsTheSidewaysSpeedFromTheAxisAndHoldsThePull) {
  struct Case {
    float axis;
    float stepSeconds;
    Vec3 velocity;  // after one step, from (0, 3, 4)
  };
  const Case cases[] = {
      {3.f, 0.02f, {0, 0, 0}},  // beyond 2.5 either way: no movement
      {-3.f, 0.02f, {0, 0, 0}},     {2.f, 0.02f, {200, 0, 0}}, {-2.f, 0.02f, {-200, 0, 0}},
      {2.5f, 0.02f, {250, 0, 0}},   {0.f, 0.02f, {0, 0, 0}},  // held still: the robot stops
      {2.f, 0.01f, {100, 1.5f, 2}},                           // a shorter step blends half way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("axis " + std::to_string(c.axis) + ", step " + std::to_string(c.stepSeconds));
    loadCrowd();
    engine.time().fixedDeltaTime = c.stepSeconds;
    RobotController& r = robot("Crowd/Robot A");
    Input::state().pointerHeld = true;  // from the next step on, no pull
    engine.frame(c.stepSeconds);
    Input::endFrame();
    EXPECT_TRUE(r.dragging);
    r.rb->setVelocity({0, 3, 4});
    Input::state().mouseX = c.axis;
    engine.frame(c.stepSeconds);
    Input::endFrame();
    const Vec3 v = r.rb->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-3f);
    EXPECT_NEAR(v.y, c.velocity.y, 1e-3f);
    EXPECT_NEAR(v.z, c.velocity.z, 1e-3f);
  }

  engine.time().fixedDeltaTime = 0.02f;
  // Held without moving, the robot stands: no pull while the pointer stays down (the step
  // that sees it go down still had its pull asked for).
  loadCrowd();
  RobotController& r = robot("Crowd/Robot A");
  Input::state().pointerHeld = true;
  step();
  const Vec3 at = r.object()->position();
  step(10);
  EXPECT_NEAR(glm::distance(r.object()->position(), at), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(r.rb->velocity()), 0.f, 1e-5f);
  // Let go, the pull comes back: 10 N on 1 kg for a 0.02 s step, towards the leader.
  Input::state().pointerHeld = false;
  step(2);
  EXPECT_FALSE(r.dragging);
  const Vec3 v = r.rb->velocity();
  EXPECT_NEAR(v.z, -0.2f, 1e-3f);
  EXPECT_NEAR(v.x, 0.f, 1e-3f);
}

TEST_F(LegacyTest, ARobotRightOnTheLeaderIsNotPulled) {
  loadCrowd();
  RobotController& r = robot("Crowd/Robot A");
  r.object()->setPosition(leader().object()->position());
  step(3);
  const Vec3 p = r.object()->position();
  const Vec3 v = r.rb->velocity();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_FLOAT_EQ(glm::length(v), 0.f);
}

TEST_F(LegacyTest, ALeapRisesTowardsAQuarterOfTheDistanceAndLandsOnTheSoldier) {
  loadCrowd();
  RobotController& r = sendRobotA(32.f);  // 8 behind Soldier 2, at (0, 0, 40)
  SceneObject& body = *r.object();
  step();
  const Vec3 first = body.position();
  ASSERT_GT(first.z, 32.f);
  // Heading for a height of 2 at 8 ahead: a quarter of the distance along z.
  EXPECT_NEAR(first.y / (first.z - 32.f), 0.25f, 0.03f);
  r.Die();  // a leaping robot cannot die
  EXPECT_FALSE(r.isDead);
  float peak = 0.f;
  for (int i = 0; i < 60 && r.jump; ++i) {
    step();
    peak = std::max(peak, body.position().y);
  }
  EXPECT_GT(peak, 0.5f);
  EXPECT_LT(peak, 2.f);
  EXPECT_NEAR(glm::distance(body.position(), Vec3(0, 0, 40)), 0.f, 0.011f);
  EXPECT_TRUE(soldier("Soldier 2").isDead);
  EXPECT_TRUE(r.isDead);
  EXPECT_TRUE(r.rb->isKinematic);
  EXPECT_FALSE(body.getComponent<Collider>()->enabled());
  EXPECT_TRUE(r._animator->GetBool("Die"));
  EXPECT_EQ(leader().count, 2);  // it had left the crowd
}

TEST_F(LegacyTest, ALeapWhoseSoldierIsGoneLandsWhereItLastStood) {
  loadCrowd();
  RobotController& r = sendRobotA(30.f);
  SceneObject& body = *r.object();
  step(2);
  engine.destroy(&object("Soldier 2"));
  for (int i = 0; i < 60 && r.jump; ++i) step();
  EXPECT_TRUE(r.isDead);
  EXPECT_NEAR(glm::distance(body.position(), Vec3(0, 0, 40)), 0.f, 0.011f);
  EXPECT_FALSE(soldier("Soldier 1").isDead);
  EXPECT_FALSE(soldier("Soldier 3").isDead);
}

TEST_F(LegacyTest, TheLegacyLevelAddsRobotsByItsButtonsPassesItsWallsAndWinsItsFirstFight) {
  loadLegacyLevel();
  run(2);
  EXPECT_EQ(object("Debug Canvas/Count/Value").getComponent<UiText>()->text, "12");
  ASSERT_TRUE(pressButton(engine, "CanvasCont.Add10"));
  EXPECT_EQ(leader().count, 22);
  EXPECT_EQ(robotChildren(), 22);
  run(1);
  EXPECT_EQ(object("Debug Canvas/Count/Value").getComponent<UiText>()->text, "22");

  // The crowd passes the first wall (+10 and x2 at 35): its gates are the army's, and change
  // nothing for the crowd.
  SceneObject& lead = *leader().object();
  while (lead.position().z < 40.f) run(1);
  for (SceneObject* c : lead.children())
    if (c->getComponent<RobotController>()) {
      EXPECT_GT(c->position().z, 35.5f) << c->name();
    }
  EXPECT_EQ(leader().count, 22);
  EXPECT_EQ(robotChildren(), 22);
  EXPECT_FALSE(object("Gates/Wall 1").getComponent<WallParent>()->done);
  for (const char* gate : {"Gates/Wall 1/Left", "Gates/Wall 1/Right"}) {
    EXPECT_TRUE(collider(gate).enabled()) << gate;
    EXPECT_FALSE(object(gate).child(0)->activeSelf()) << gate;  // the stock stays hidden
  }

  // The first squad, at 70, walks up to the crowd without an army in the level, aims but has no
  // robot unit to shoot, and dies under two leaping robots.
  const std::string squad = "Enemies/Squad 1/Soldier ";
  for (int i = 0; i < 600 && !(soldier(squad + "1").isDead && soldier(squad + "2").isDead); ++i) run(1);
  for (const char* n : {"1", "2"}) {
    EXPECT_TRUE(soldier(squad + n).isDead) << n;
    EXPECT_LT(object(squad + n).position().z, 69.f) << n;  // it had walked
  }
  EXPECT_EQ(leader().count, 22);
  EXPECT_EQ(robotChildren(), 20);
  // No robot fell through the ground or flew off the road.
  for (SceneObject* c : lead.children()) {
    EXPECT_NEAR(c->position().y, 0.f, 0.05f) << c->name();
    EXPECT_LT(std::fabs(c->position().x), 5.5f) << c->name();
  }
}

}  // namespace
}  // namespace bm::test
