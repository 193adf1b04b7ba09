// Tanks and their shells on the army's straight, played on the real frame loop
// (tests/data/game/tanks.json: a tank of count 5 at (6, 0, 48) whose range check reaches 3,
// shells from the fixture template fight_shell; 2 rows of 8 robots from 20).
#include <algorithm>
#include <map>
#include <set>

#include "fight_fixture.h"

namespace bm::test {
namespace {

class TankTest : public FightTest {
 public:
  void SetUp() override {
    FightTest::SetUp();
    loadFixtureTemplate("fight_shell");
  }
  /// Loads tanks.json with `tankFields` written over the Tank's fields, the tank at `at`, and
  /// `armyFields` over the army's.
  void loadTanks(const nlohmann::json& tankFields, const nlohmann::json& armyFields = nlohmann::json::object(),
                 const Vec3* at = nullptr) {
    loadGameFile("tanks.json", [&](nlohmann::json& level) {
      for (auto& o : level["objects"]) {
        if (o.value("name", "") == "Tank") {
          o["components"][0].update(tankFields);
          if (at) o["position"] = {at->x, at->y, at->z};
        }
        if (o.value("template", "") == "army") o["overrides"][""]["PlayerRobot"].update(armyFields);
      }
    });
  }
  std::vector<SceneObject*> shells() {
    std::vector<SceneObject*> found;
    engine.forEachObject([&](SceneObject& o) {
      if (o.getComponent<TankBullet>()) found.push_back(&o);
    });
    return found;
  }
};

TEST_F(TankTest, TheTankOrderSendsItsQuotaATenthOfASecondApartAndTheFifthArrivalWrecksTheTank) {
  struct Case {
    const char* name;
    int count;  // the tank's hits
    int robotPerRow, startRow;
    int sends;  // robots the order finds free
  };
  for (const Case& c : {Case{"an army of three", 5, 3, 1, 3}, Case{"two rows of eight", 5, 8, 2, 5},
                        Case{"a tank of count 0", 0, 8, 2, 5}}) {
    SCOPED_TRACE(c.name);
    loadTanks({{"count", c.count}}, {{"robotPerRow", c.robotPerRow}, {"startRow", c.startRow}});
    holdJoystick(0.f);
    run(1);
    PlayerRobot& a = army();
    Tank& t = tank("Tank");
    SceneObject* target = engine.find("Tank/Target");
    const std::vector<Ref<SceneObject>> robots = robotsInRows();
    SceneObject* parts[] = {engine.find("Tank/Hull"), engine.find("Tank/Tracks"), engine.find("Tank/Turret")};
    const std::vector<std::string> intact = materialNames(*parts[0]);

    std::vector<std::pair<SceneObject*, double>> sends;
    std::vector<int> arrivals;  // frames, one per robot
    std::set<SceneObject*> arrived;
    std::map<int, int> countAfter;  // frame of an arrival -> the tank's count after it
    int wreckedAt = -1;
    for (int f = 1; f < 60 * 20; ++f) {
      run(1);
      for (const Ref<SceneObject>& r : robots) {
        SingleRobotController& u = unit(r);
        if (u.jump && std::none_of(sends.begin(), sends.end(), [&](auto& s) { return s.first == r.get(); })) {
          EXPECT_EQ(u.targetSoldier.get(), target);
          EXPECT_FALSE(u.attackToBarrier);
          sends.emplace_back(r, Time::time());
        }
        if (u.jump && u.jumpCo.finished() && arrived.insert(r).second) {
          arrivals.push_back(f);
          countAfter[f] = t.count;
        }
      }
      if (wreckedAt < 0 && t.isDead) wreckedAt = f;
      if ((a.isLevelFinished && arrived.size() == sends.size()) ||
          (t.isDead && !ArmyTestAccess::attackTankCo(a) && f > wreckedAt + 300))
        break;
    }

    ASSERT_EQ(static_cast<int>(sends.size()), c.sends);
    for (size_t i = 1; i < sends.size(); ++i) {
      EXPECT_GE(sends[i].second - sends[i - 1].second, 0.1 - 1e-5);
      EXPECT_LT(sends[i].second - sends[i - 1].second, 0.1 + 1.0 / 60.0);
    }
    EXPECT_EQ(static_cast<int>(arrivals.size()), c.sends);
    EXPECT_EQ(t.count, c.count - c.sends);
    EXPECT_FALSE(t.walkCo) << "it never had a robot within its range";
    if (t.count != 0) {
      // Short of its hits, or past them without ever meeting 0: it stands.
      EXPECT_FALSE(t.isDead);
      EXPECT_EQ(a.tanksDestroyed, 0);
      for (SceneObject* p : parts) EXPECT_EQ(materialNames(*p), intact);
      continue;
    }
    EXPECT_EQ(wreckedAt, arrivals.back()) << "the fifth arrival wrecks it";
    for (size_t i = 0; i + 1 < arrivals.size(); ++i) EXPECT_GT(countAfter[arrivals[i]], 0);
    EXPECT_TRUE(t.isDead);
    EXPECT_EQ(a.tanksDestroyed, 1);
    EXPECT_EQ(materialNames(*parts[0]), std::vector<std::string>{"RobotDead"});
    EXPECT_EQ(materialNames(*parts[1]), (std::vector<std::string>{"RobotDead", "Road"}));
    EXPECT_EQ(materialNames(*parts[2]), std::vector<std::string>{"White"});
    EXPECT_EQ(a.robotSize, 16 - 5);
    // The order is done with the tank, and, no fight left, time comes back.
    EXPECT_TRUE(a.tanks.empty());
    EXPECT_FALSE(ArmyTestAccess::attackTankCo(a));
    EXPECT_GT(Time::timeScale(), 0.99f);
    EXPECT_FALSE(a.decreaseTimeCo);
  }
}

TEST_F(TankTest, TheTankTurnsItsGunAndItsShellTowardsTheFrontRow) {
  // The front row starts 4 behind the army, at (0, 0, 16); a range of 40 has the tank fire in
  // the first frame, at where the row stands then. The army sends no robot (no tank scan).
  struct Case {
    const char* name;
    Vec3 at;
    bool left, right;
    float yaw;  // degrees, give or take where the row is exactly
  };
  for (const Case& c : {Case{"behind the army: +z", {0.f, 0.f, 4.f}, false, false, 0.f},
                        Case{"on its left: +x", {-12.f, 0.f, 16.f}, false, false, 90.f},
                        Case{"on its right: -x", {12.f, 0.f, 16.f}, false, false, -90.f},
                        Case{"ahead of it: -z", {0.f, 0.f, 28.f}, false, false, 180.f},
                        Case{"ahead, at the first robot", {0.f, 0.f, 28.f}, true, false, -170.f},
                        Case{"ahead, at the last robot", {0.f, 0.f, 28.f}, false, true, 170.f},
                        Case{"ahead, both set: the first robot", {0.f, 0.f, 28.f}, true, true, -170.f}}) {
    SCOPED_TRACE(c.name);
    loadTanks({{"shootDistance", 40}, {"attackLeft", c.left}, {"attackRight", c.right}}, {{"tankDetectDist", 0}},
              &c.at);
    RowRobotController& front = row(0);
    SceneObject* target =
        c.left ? front.robots.front().get() : (c.right ? front.robots.back().get() : front.slotHolder());
    const Vec3 aim = target->position() - c.at;
    run(1);
    Tank& t = tank("Tank");
    ASSERT_TRUE(t.walkCo.running());
    ASSERT_EQ(shells().size(), 1u);
    const float gunYaw = yawOf(t.gun->rotation());
    EXPECT_LT(yawGap(gunYaw, yawAlong(aim)), 0.01f);
    EXPECT_LT(yawGap(gunYaw, c.yaw), 8.f) << gunYaw;
    // The shell leaves along the muzzle, which turns with the gun.
    Rigidbody& body = *shells()[0]->getComponent<Rigidbody>();
    for (int f = 0; f < 20 && glm::length(body.velocity()) == 0.f; ++f) run(1);
    ASSERT_GT(glm::length(body.velocity()), 1.f);
    EXPECT_LT(yawGap(yawAlong(body.velocity()), gunYaw), 0.5f);
  }
}

// A tank that fires on after the army is lost (the level's end does not stop it) finds no
// front row for its next shot and falls silent; the time scale, eased back after its last shot,
// must not be slowed down again for a shot it never fires.
TEST_F(TankTest, ATankWithNoRowLeftToAimAtFallsSilentAndLeavesTimeAtItsPace) {
  loadTanks({{"shootDistance", 40}}, {{"robotPerRow", 3}, {"startRow", 1}, {"tankDetectDist", 0}});
  run(1);
  Tank& t = tank("Tank");
  ASSERT_TRUE(t.walkCo.running());
  ASSERT_EQ(shells().size(), 1u);
  for (const Ref<SceneObject>& r : robotsInRows()) {
    unit(r).canDie = false;
    unit(r).Die();
  }
  ASSERT_TRUE(army().rowsList.empty());
  run(60 * 10);
  EXPECT_EQ(army().robotSize, 0);
  EXPECT_TRUE(army().isLevelFinished);
  EXPECT_FALSE(t.walkCo.running());
  EXPECT_EQ(shells().size(), 1u);
  EXPECT_GT(Time::timeScale(), 0.99f);
  EXPECT_FALSE(army().decreaseTimeCo);
}

TEST_F(TankTest, AShellBurstsBeforeTheFrontRowAndThrowsTheRobotsItsBlastReaches) {
  const Vec3 at{0.f, 0.f, 40.f};
  loadTanks({{"shootDistance", 8}}, {{"tankDetectDist", 0}}, &at);
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  Tank& t = tank("Tank");
  AudioSource& source = *engine.find("Sounds")->getComponent<AudioSource>();
  const std::vector<Ref<SceneObject>> robots = robotsInRows();
  int firedAt = -1, burstAt = -1;
  SceneObject* shell = nullptr;
  Vec3 burstPoint{0.f};
  std::map<SceneObject*, Vec3> before;  // where the robots stood when it burst
  std::set<SceneObject*> thrown;
  for (int f = 1; f < 600 && (burstAt < 0 || f < burstAt + 10); ++f) {
    std::map<SceneObject*, Vec3> now;
    for (const Ref<SceneObject>& r : robots) now[r] = r->position();
    run(1);
    if (firedAt < 0 && t.walkCo) {
      firedAt = f;
      EXPECT_TRUE(t.shootParticle->activeSelf());
      EXPECT_EQ(source.clip, "tank_shot");
      EXPECT_EQ(source.playCount, 1);
      EXPECT_TRUE(a.decreaseTimeCo.running()) << "a shot with no soldiers queued slows time down";
      ASSERT_EQ(shells().size(), 1u);
      shell = shells()[0];
    }
    if (shell && burstAt < 0 && !shell->getComponent<Collider>()->enabled()) {
      burstAt = f;
      burstPoint = shell->position();
      before = now;
    }
    for (const Ref<SceneObject>& r : robots)
      if (unit(r).explodeCo && thrown.insert(r).second) {
        EXPECT_EQ(f, burstAt) << "thrown by the burst, in its frame";
      }
  }
  ASSERT_GE(burstAt, 0);
  EXPECT_LT(burstPoint.y, 0.5f) << "on the ground";
  EXPECT_LT(burstPoint.z, at.z - 3.f) << "on the way to the army";

  // The robots it reaches are thrown, the others stand.
  const float reach = shell->getComponent<TankBullet>()->radius;
  for (const Ref<SceneObject>& r : robots) {
    const float d = glm::distance(before[r], burstPoint);
    if (d < reach - 0.3f) {
      EXPECT_TRUE(thrown.count(r)) << d;
    } else if (d > reach + 0.5f) {
      EXPECT_FALSE(thrown.count(r)) << d;
    }
  }
  EXPECT_GE(thrown.size(), 1u);
  EXPECT_LT(thrown.size(), 8u) << "part of the front row";
  for (SceneObject* r : thrown) {
    EXPECT_FALSE(unit(r).canDie);
    EXPECT_TRUE(unit(r).isDead);
    EXPECT_FALSE(r->getComponent<Rigidbody>()->isKinematic);
  }
  EXPECT_EQ(a.robotsExploded, static_cast<int>(thrown.size()));
  EXPECT_EQ(a.robotSize, 16 - static_cast<int>(thrown.size()));
  EXPECT_TRUE(shell->child(0)->activeSelf()) << "its blast shows";
  EXPECT_TRUE(shell->activeInHierarchy()) << "the spent shell stays";
}

TEST_F(TankTest, ATankWreckedWhileItWaitsBetweenShotsFallsSilentAndTimeComesBackUnlessAFightHoldsIt) {
  struct Case {
    const char* name;
    bool soldierQueued;
  };
  for (const Case& c : {Case{"no fight left", false}, Case{"a soldier still queued", true}}) {
    SCOPED_TRACE(c.name);
    loadTanks({{"shootDistance", 40}}, {{"tankDetectDist", 0}});
    run(1);
    PlayerRobot& a = army();
    Tank& t = tank("Tank");
    ASSERT_TRUE(t.walkCo.running());
    run(30);  // well inside its wait of 2 seconds
    ASSERT_TRUE(t.walkCo.running());
    ASSERT_TRUE(a.decreaseTimeCo.running());
    ASSERT_EQ(shells().size(), 1u);
    if (c.soldierQueued) a.soldiers.emplace_back(engine.find("Tank/Target")->getComponent<Collider>());
    for (int i = 0; i < 5; ++i) t.Die();
    EXPECT_TRUE(t.isDead);
    EXPECT_TRUE(t.walkCo.finished()) << "stopped";
    EXPECT_EQ(a.tanksDestroyed, 1);
    run(480);
    EXPECT_EQ(shells().size(), 1u) << "no shot after the wreck";
    if (c.soldierQueued) {
      EXPECT_LT(Time::timeScale(), 0.21f);
      EXPECT_TRUE(a.decreaseTimeCo.running());
    } else {
      EXPECT_GT(Time::timeScale(), 0.99f);
      EXPECT_FALSE(a.decreaseTimeCo);
      EXPECT_TRUE(a.increaseTimeCo.running());
    }
  }
}

}  // namespace
}  // namespace bm::test
