// Mines and obstacles on the army's straight, and the ways a robot leaves the fight, played on
// the real frame loop (tests/data/game/mines.json and obstacles.json: 2 rows of 8 robots over
// a ground box).
#include <cmath>
#include <map>
#include <set>

#include "army/army_report.h"
#include "army_fixture.h"
#include "enemies/mine.h"

namespace bm::test {
namespace {

void expectReportMatchesDump(Engine& engine) {
  nlohmann::json report;
  addArmyReport(report);
  const nlohmann::json dumped = dumpedArmy(engine);
  ASSERT_TRUE(dumped.is_object());
  EXPECT_EQ(report["robotSize"], dumped["robotSize"]);
  EXPECT_EQ(report["rows"], dumped["rowsList"].size());
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(ArmyTest, AMineThrowsTheRobotsWithinItsRadiusOnceAndSlowMotionAlwaysComesBack) {
  loadGameFile("mines.json");
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  ASSERT_EQ(a.robotSize, 16);
  const std::vector<Ref<SceneObject>> robots = robotsInRows();
  Mine* mines[] = {engine.find("Mine A")->getComponent<Mine>(), engine.find("Mine B")->getComponent<Mine>()};

  struct Blast {
    int frame = -1;
    std::set<SceneObject*> expected;  // eligible robots within the radius when it went off
    int backAbove099 = -1;            // first frame after it with the time scale above 0.99
  };
  Blast blasts[2];
  std::map<SceneObject*, int> explodedAt;  // frame in which each robot was thrown
  std::map<SceneObject*, Vec3> thrownFrom;
  std::map<SceneObject*, float> highest, lowest, farthest, leanest;
  std::map<SceneObject*, int> closedAt;

  for (int f = 0; f < 60 * 14 && !a.isLevelFinished; ++f) {
    // A blast comes in the physics step at the start of a frame, before anything moves the
    // robots: where they stand now is where the blast finds them.
    std::map<SceneObject*, Vec3> before;
    for (auto& r : robots)
      if (r) before[r] = r->position();
    run(1);
    for (int m = 0; m < 2; ++m) {
      if (blasts[m].frame >= 0 || mines[m]->object()->getComponent<Collider>()->enabled()) continue;
      blasts[m].frame = f;
      for (auto& [o, at] : before) {
        if (glm::distance(at, mines[m]->object()->position()) <= mines[m]->radius && explodedAt.count(o) == 0 &&
            o->activeInHierarchy())
          blasts[m].expected.insert(o);
      }
    }
    for (auto& r : robots) {
      SceneObject* o = r;
      if (!o) continue;
      if (unit(o).explodeCo && explodedAt.count(o) == 0) {
        explodedAt[o] = f;
        thrownFrom[o] = before[o];
      }
      if (explodedAt.count(o) && o->activeInHierarchy()) {
        const Vec3 p = o->position();
        ASSERT_TRUE(finite(p));
        highest[o] = std::max(highest.count(o) ? highest[o] : p.y, p.y);
        lowest[o] = std::min(lowest.count(o) ? lowest[o] : p.y, p.y);
        farthest[o] =
            std::max(farthest[o], glm::distance(Vec3(p.x, 0.f, p.z), Vec3(thrownFrom[o].x, 0.f, thrownFrom[o].z)));
        leanest[o] = std::min(leanest.count(o) ? leanest[o] : 1.f, glm::dot(o->up(), kUp));
      }
      if (explodedAt.count(o) && !o->activeInHierarchy() && closedAt.count(o) == 0) closedAt[o] = f;
    }
    const float s = Time::timeScale();
    for (Blast& b : blasts)
      if (b.frame >= 0 && b.backAbove099 < 0 && s > 0.99f) b.backAbove099 = f;
  }

  std::set<SceneObject*> expectedAll;
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE("mine " + std::to_string(m));
    ASSERT_GE(blasts[m].frame, 0) << "the column set it off";
    EXPECT_GE(blasts[m].expected.size(), 1u);
    EXPECT_LT(blasts[m].expected.size(), 8u) << "the blast reaches part of the front row only";
    for (SceneObject* o : blasts[m].expected) {
      ASSERT_TRUE(explodedAt.count(o));
      EXPECT_EQ(explodedAt[o], blasts[m].frame);
    }
    expectedAll.insert(blasts[m].expected.begin(), blasts[m].expected.end());
    // Back to (just under) normal speed within about four seconds of real time.
    ASSERT_GE(blasts[m].backAbove099, 0);
    EXPECT_LE(blasts[m].backAbove099 - blasts[m].frame, 240);
  }
  EXPECT_LT(blasts[0].backAbove099, blasts[1].frame) << "the first slow motion is over before the second mine";
  EXPECT_EQ(explodedAt.size(), expectedAll.size()) << "no robot outside a blast was thrown";
  EXPECT_EQ(a.robotsExploded, static_cast<int>(expectedAll.size()));
  EXPECT_EQ(a.robotsDied, 0);
  EXPECT_EQ(a.robotSize, 16 - static_cast<int>(expectedAll.size()));
  EXPECT_EQ(engine.sounds().byClip.at("explosion"), 2u) << "each mine once, on its own source";
  EXPECT_LT(a.lowestTimeScale, 0.6f);
  EXPECT_GT(a.lowestTimeScale, 0.2f);

  // Thrown, not dropped: up and away from the blast, tumbling (most lean over by more than 45
  // degrees on the way), onto the ground rather than through it, and closed one frame and a
  // second of scaled time later.
  size_t tumbled = 0;
  for (auto& [o, lean] : leanest)
    if (lean < std::cos(glm::radians(45.f))) ++tumbled;
  EXPECT_GE(tumbled * 2, explodedAt.size()) << tumbled << " of " << explodedAt.size() << " thrown robots tumbled";
  for (auto& [o, f] : explodedAt) {
    EXPECT_GT(highest[o], 0.4f);
    EXPECT_GT(lowest[o], -0.2f) << "it lands on the ground";
    EXPECT_GT(farthest[o], 0.3f);
    ASSERT_TRUE(closedAt.count(o));
    EXPECT_GT(closedAt[o] - f, 60) << "a second of slowed time lasts longer than 60 frames";
    EXPECT_EQ(o->getComponent<Rigidbody>()->isKinematic, false);
    EXPECT_EQ(o->getComponent<Collider>()->isTrigger, false);
  }

  // After both blasts nothing holds the time scale lower: only the last raise runs, and it
  // keeps the scale just under 1.
  EXPECT_FALSE(a.decreaseTimeCo);
  EXPECT_TRUE(a.increaseTimeCo.running());
  EXPECT_GT(Time::timeScale(), 0.99f);
  expectReportMatchesDump(engine);
}

TEST_F(ArmyTest, ABlastPassesALeapingRobotAndThrowsAStrayOneFromItsCentre) {
  loadGameFile("mines.json");
  run(1);
  PlayerRobot& a = army();
  Mine& spare = *engine.find("Spare Mine")->getComponent<Mine>();  // searches "Robot" and "Default"

  // A stray robot right on the blast centre: no offset to push along, no row to leave.
  SceneObject* stray = strayRobot(spare.object()->position());
  run(1);
  spare.StartRoutine(spare.Explode());
  SingleRobotController& s = unit(stray);
  EXPECT_TRUE(s.explodeCo);
  EXPECT_TRUE(s.isDead);
  EXPECT_EQ(a.robotSize, 16);
  EXPECT_EQ(a.robotsExploded, 0);
  run(2);
  EXPECT_TRUE(finite(stray->position()));
  EXPECT_TRUE(finite(stray->getComponent<Rigidbody>()->velocity()));
  EXPECT_GT(stray->getComponent<Rigidbody>()->velocity().y, 0.f) << "thrown straight up";

  // A robot of the front row ordered to leap takes the order up in its next frame.
  SceneObject* leaper = row(0).robots[3];
  SingleRobotController& l = unit(leaper);
  l.canDie = false;
  l.orderLeap();
  l.targetSoldier = engine.find("Leap Target");
  run(1);
  EXPECT_TRUE(l.jumpCo.running());
  EXPECT_EQ(leaper->layer(), 0);
  EXPECT_EQ(leaper->parent(), nullptr);
  EXPECT_EQ(row(0).robots.size(), 7u);
  EXPECT_EQ(a.robotSize, 15);
  EXPECT_GT(leaper->position().y, 0.f) << "it rises first";

  // In mid-leap a blast right on it passes it by; its neighbours in the row are thrown.
  spare.object()->setPosition(leaper->position());
  spare.StartRoutine(spare.Explode());
  EXPECT_FALSE(l.explodeCo);
  EXPECT_TRUE(leaper->getComponent<Rigidbody>()->isKinematic);
  l.Die();
  EXPECT_FALSE(l.dieCo) << "a leaping robot refuses to die";

  int frames = 0;
  while (l.jumpCo.running() && frames < 300) {
    run(1);
    ++frames;
  }
  ASSERT_TRUE(l.jumpCo.finished());
  // The arc's height follows the distance left along z, one frame behind.
  const Vec3 target = engine.find("Leap Target")->position();
  EXPECT_LT(glm::distance(leaper->position(), Vec3(target.x, 0.f, target.z)), 0.05f) << "down onto the target";
  EXPECT_FALSE(leaper->getComponent<Collider>()->enabled());
  EXPECT_TRUE(engine.find("Leap Target")->activeInHierarchy()) << "a plain target takes no hit";
  EXPECT_EQ(a.robotSize, 15 - a.robotsExploded) << "the leap counted once";
  const double arrived = Time::time();
  while (leaper->activeInHierarchy() && frames < 1000) {
    run(1);
    ++frames;
  }
  EXPECT_NEAR(Time::time() - arrived, 1.0, 0.02) << "closed a second after arrival";
}

TEST_F(ArmyTest, ASpentMineOfTheMinefieldNoLongerLooksArmed) {
  loadLevel(2);
  holdJoystick(0.f);
  std::vector<Mine*> mines;
  engine.forEachObject([&](SceneObject& o) {
    if (auto* m = o.getComponent<Mine>()) mines.push_back(m);
  });
  ASSERT_FALSE(mines.empty());
  auto spent = [](Mine* m) { return !m->object()->getComponent<Collider>()->enabled(); };
  const auto armedLook = mines[0]->object()->getComponent<MeshRenderer>()->materials;
  Mine* first = nullptr;
  for (int f = 0; f < 60 * 60 && !first; ++f) {
    run(1);
    for (Mine* m : mines)
      if (!first && spent(m)) first = m;
  }
  ASSERT_NE(first, nullptr) << "an army at rest runs into a mine";
  EXPECT_FALSE(first->spentMaterials.empty());
  EXPECT_EQ(first->object()->getComponent<MeshRenderer>()->materials, first->spentMaterials);
  for (Mine* m : mines) {
    if (!spent(m)) {
      EXPECT_EQ(m->object()->getComponent<MeshRenderer>()->materials, armedLook);
    }
  }
}

TEST_F(ArmyTest, RobotsTouchingAnObstacleDieAndAWallEmptiesTheArmy) {
  loadGameFile("obstacles.json");
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  const std::vector<Ref<SceneObject>> robots = robotsInRows();
  // The post's box reaches 0.2 either side of x 1.5; a robot's capsule is 0.3 * 0.35 wide.
  std::set<SceneObject*> touching;
  for (auto& r : robots)
    if (std::fabs(r->position().x - 1.5f) < 0.2f + 0.3f * 0.35f) touching.insert(r);
  ASSERT_EQ(touching.size(), 2u) << "one slot in each row";

  std::map<SceneObject*, Vec3> diedAt;
  while (a.distanceTravelled < 50.f) {
    run(1);
    for (auto& r : robots)
      if (r && unit(r).dieCo && !diedAt.count(r)) diedAt[r] = r->position();
  }
  EXPECT_EQ(diedAt.size(), touching.size());
  for (auto& [o, at] : diedAt) {
    EXPECT_TRUE(touching.count(o));
    EXPECT_FALSE(o->activeInHierarchy()) << "closed";
    EXPECT_LT(glm::distance(o->position(), at), 1e-4f) << "it stays where it fell";
  }
  EXPECT_EQ(a.robotsDied, 2);
  EXPECT_EQ(a.robotSize, 14);
  EXPECT_EQ(engine.sounds().byClip.at("robot_hit"), 2u);
  expectReportMatchesDump(engine);

  // The wall across the road takes everybody; the last robot of each row still closes.
  int frames = 0;
  while (!a.isLevelFinished && frames < 600) {
    run(1);
    ++frames;
  }
  run(70);
  nlohmann::json report;
  addArmyReport(report);
  EXPECT_EQ(report["outcome"], "failed");
  EXPECT_EQ(report["robotsDied"], 16);
  EXPECT_EQ(report["robotSize"], 0);
  EXPECT_EQ(report["rows"], 0);
  EXPECT_TRUE(a.failPanel->activeInHierarchy());
  for (auto& r : robots) EXPECT_FALSE(r->activeInHierarchy()) << r->name();
}

TEST_F(ArmyTest, ARobotLeavingTheFightWhileGlidingIntoItsSlotStopsThere) {
  // Death and explosion alike stop the glide; a robot in no row leaves no count behind.
  struct Case {
    const char* name;
    bool explode;
  };
  for (const Case& c : {Case{"dies", false}, Case{"explodes", true}}) {
    SCOPED_TRACE(c.name);
    loadGameFile("mines.json");
    run(1);
    PlayerRobot& a = army();
    ArmyTestAccess::LeaveRow(unitAt(1, 7));
    SceneObject* stray = strayRobot(row(1).object()->position() + Vec3(3.f, 0.f, -3.f));
    a.collectedSingleRobots.push_back(stray->getComponent<SingleRobotController>());
    ASSERT_TRUE(ArmyTestAccess::PlaceInRow(a));
    run(2);
    SingleRobotController& u = unit(stray);
    ASSERT_TRUE(u.startCo.running());
    const int size = a.robotSize;
    if (c.explode)
      u.Explode(engine.find("Spare Mine"));
    else
      u.Die();
    EXPECT_FALSE(u.startCo.running());
    EXPECT_EQ(a.robotSize, size - 1);
    EXPECT_EQ(stray->parent(), nullptr);
    if (!c.explode) {
      const Vec3 at = stray->position();
      run(10);
      EXPECT_LT(glm::distance(stray->position(), at), 1e-5f) << "no longer gliding";
    }
    run(70);
    EXPECT_FALSE(stray->activeInHierarchy());

    // A stray robot that was never in a row dies without touching the count.
    SceneObject* other = strayRobot({-4.f, 0.f, 70.f});
    run(1);
    const int before = a.robotSize;
    unit(other).Die();
    EXPECT_TRUE(unit(other).isDead);
    EXPECT_EQ(a.robotSize, before);
    run(70);
    EXPECT_FALSE(other->activeInHierarchy());
  }
}

}  // namespace
}  // namespace bm::test
