// Soldiers on the army's straight, played on the real frame loop: the army's order against a
// group (tests/data/game/squad.json: three soldiers at 46, 2 rows of 5 robots from 20), and a
// soldier that walks up, shoots and dances (soldier_walk.json).
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "fight_fixture.h"

namespace bm::test {
namespace {

TEST_F(FightTest, TheSoldierOrderSendsOneRobotPerQueuedSoldierWaitTimeApartInSlowMotion) {
  struct Case {
    const char* name;
    int falls;     // the soldier that is out before its turn comes, or -1
    bool removed;  // taken out of the level (its collider gone) rather than killed
  };
  for (const Case& c : {Case{"all three fought", -1, false}, Case{"the second killed before its turn", 1, false},
                        Case{"the second removed before its turn", 1, true}}) {
    SCOPED_TRACE(c.name);
    loadGameFile("squad.json");
    holdJoystick(0.f);
    run(1);
    PlayerRobot& a = army();
    ASSERT_EQ(a.robotSize, 10);
    const std::vector<Ref<SceneObject>> robots = robotsInRows();
    const std::vector<Ref<Soldier>> squad = {&soldier("Soldier A"), &soldier("Soldier B"), &soldier("Soldier C")};
    std::vector<SceneObject*> targets;  // in queue order, without the one that falls
    for (int i = 0; i < 3; ++i)
      if (i != c.falls) targets.push_back(squad[i]->object());
    Collider& group = *engine.find("Squad")->getComponent<Collider>();
    const float w = a.waitTime, hold = a.waitTimeForTimeIncrease;
    ASSERT_NE(w, 0.1f) << "the fixture's own pace, not the default";

    struct Send {
      SceneObject* robot;
      SceneObject* target;
      double at;  // scaled time of the frame
      int frame;
    };
    std::vector<Send> sends;
    std::set<SceneObject*> sent;
    std::map<SceneObject*, int> arrivedAt, diedAt;         // robot -> frame its leap ended; soldier -> frame it died
    std::vector<float> scale{Time::timeScale()}, dt{0.f};  // after each frame, and its frame time
    int scanFrame = -1, upFrame = -1;
    for (int f = 1; f < 60 * 30 && (upFrame < 0 || f <= upFrame + 480); ++f) {
      run(1);
      scale.push_back(Time::timeScale());
      dt.push_back(Time::deltaTime());
      if (scanFrame < 0 && !group.enabled()) scanFrame = f;
      for (const Ref<SceneObject>& r : robots) {
        SingleRobotController& u = unit(r);
        if (u.jump && sent.insert(r).second) sends.push_back({r, u.targetSoldier, Time::time(), f});
        if (sent.count(r) && u.jumpCo.finished() && !arrivedAt.count(r)) arrivedAt[r] = f;
      }
      for (const Ref<Soldier>& s : squad)
        if (s && s->died && !diedAt.count(s->object())) diedAt[s->object()] = f;
      if (c.falls >= 0 && sends.size() == 1 && squad[c.falls] && !squad[c.falls]->isDead) {
        if (c.removed)
          engine.destroy(squad[c.falls]->object());
        else
          squad[c.falls]->Die();
      }
      if (upFrame < 0 && scale[f] > scale[f - 1]) upFrame = f;
    }

    // One robot at each soldier left in the queue, in queue order, the first in the frame of
    // the scan and each next one waitTime of scaled time later (give or take the frame the wait
    // runs out in); the robots are the front row's first ones.
    ASSERT_EQ(sends.size(), targets.size());
    EXPECT_EQ(sends[0].frame, scanFrame);
    for (size_t i = 0; i < sends.size(); ++i) {
      SCOPED_TRACE("send " + std::to_string(i));
      EXPECT_EQ(sends[i].target, targets[i]);
      EXPECT_EQ(sends[i].robot, robots[i].get()) << "front row first";
      if (i > 0) {
        EXPECT_GE(sends[i].at - sends[i - 1].at, w - 1e-6);
        EXPECT_LT(sends[i].at - sends[i - 1].at, w + 1.0 / 60.0);
      }
      // Each arrival kills its own soldier, in that same frame.
      ASSERT_TRUE(arrivedAt.count(sends[i].robot));
      ASSERT_TRUE(diedAt.count(sends[i].target));
      EXPECT_EQ(diedAt[sends[i].target], arrivedAt[sends[i].robot]);
      EXPECT_GT(arrivedAt[sends[i].robot], sends[i].frame);
    }
    EXPECT_EQ(a.robotSize, 10 - static_cast<int>(sends.size()));
    EXPECT_EQ(a.soldiersKilled, c.removed ? 2 : 3) << "a soldier killed while it waited counts; a removed one does not";
    EXPECT_TRUE(a.soldiers.empty());
    EXPECT_FALSE(ArmyTestAccess::attackSoldierCo(a)) << "the order clears its handle at its end";

    // Slow motion: from the scan on the scale only falls, one blend step a frame (two where a
    // send restarts the blend), until waitTime after the last send and then
    // waitTimeForTimeIncrease of scaled time have passed.
    ASSERT_GE(upFrame, 0);
    std::set<int> sendFrames;
    for (const Send& s : sends) sendFrames.insert(s.frame);
    for (int f = scanFrame; f < upFrame; ++f) {
      EXPECT_LT(scale[f], scale[f - 1]) << "frame " << f;
      if (!sendFrames.count(f)) {
        EXPECT_NEAR(scale[f], blended(scale[f - 1], a.decreasedTimeScale, dt[f]), 1e-6) << "frame " << f;
      }
    }
    EXPECT_LT(scale[upFrame - 1], 0.7f);
    double upAt = 0.0;
    for (int f = 1; f <= upFrame; ++f) upAt += dt[f];
    double lastSendAt = 0.0;
    for (int f = 1; f <= sends.back().frame; ++f) lastSendAt += dt[f];
    EXPECT_GE(upAt - lastSendAt, w + hold - 1e-5);
    EXPECT_LT(upAt - lastSendAt, w + hold + 2.0 / 60.0);

    // Then it eases back exactly as one raising blend does, above 0.99 within 480 frames of
    // real time, and never quite to 1.
    int above = -1;
    for (int f = upFrame + 1; f < static_cast<int>(scale.size()); ++f) {
      EXPECT_NEAR(scale[f], blended(scale[f - 1], 1.f, dt[f]), 1e-6) << "frame " << f;
      if (above < 0 && scale[f] > 0.99f) above = f;
    }
    ASSERT_GE(above, 0);
    EXPECT_LE(above - upFrame, 480);
    EXPECT_LT(Time::timeScale(), 1.f);
    EXPECT_TRUE(a.increaseTimeCo.running());
    EXPECT_FALSE(a.decreaseTimeCo);
  }
}

TEST_F(FightTest, ASecondGroupFoundWhileTheFirstIsServedRestartsTheOrderWithTheSoldiersLeft) {
  // A second group a unit beyond the first: found while the first one's robots still go out.
  loadGameFile("squad.json", [](nlohmann::json& level) {
    nlohmann::json group = level["objects"][6], d = level["objects"][7], e = level["objects"][8];
    group["name"] = "Second Squad";
    group["position"] = {0, 0, 45.5};
    group["components"][1]["soldiers"] = {"Soldier D", "Soldier E"};
    d["name"] = "Soldier D";
    d["position"] = {-0.6, 0, 48};
    d["components"][2]["line"] = "Soldier D/Gun";
    e["name"] = "Soldier E";
    e["position"] = {0.6, 0, 48.5};
    e["components"][2]["line"] = "Soldier E/Gun";
    for (auto& o : {group, d, e}) level["objects"].push_back(o);
  });
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  const std::vector<Ref<SceneObject>> robots = robotsInRows();
  Collider& second = *engine.find("Second Squad")->getComponent<Collider>();
  std::vector<SceneObject*> targets;
  std::vector<double> at;
  std::set<SceneObject*> sent;
  int secondScan = -1, restartSend = -1;
  for (int f = 1; f < 60 * 10; ++f) {
    const Routine order = ArmyTestAccess::attackSoldierCo(a);
    run(1);
    if (secondScan < 0 && !second.enabled()) {
      secondScan = f;
      EXPECT_TRUE(order.finished()) << "the running order was stopped";
      EXPECT_TRUE(ArmyTestAccess::attackSoldierCo(a).running()) << "and a new one runs";
    }
    for (const Ref<SceneObject>& r : robots)
      if (unit(r).jump && sent.insert(r).second) {
        targets.push_back(unit(r).targetSoldier);
        at.push_back(Time::time());
        if (f == secondScan) restartSend = static_cast<int>(targets.size()) - 1;
      }
  }
  ASSERT_GE(secondScan, 0);
  ASSERT_GE(restartSend, 1) << "the new order sends in the frame of its scan";
  EXPECT_LT(at[restartSend] - at[restartSend - 1], a.waitTime) << "without waiting out the old order's pause";
  std::vector<SceneObject*> expected;
  for (const char* name : {"Soldier A", "Soldier B", "Soldier C", "Soldier D", "Soldier E"})
    expected.push_back(engine.find(name));
  EXPECT_EQ(targets, expected) << "the first group's soldiers left, then the second's";
  EXPECT_EQ(a.soldiersKilled, 5);
}

TEST_F(FightTest, ASoldierWalksUpShootsARobotEachPassAndDancesAtTheEndAndOneInTheWayIsRunOver) {
  loadGameFile("soldier_walk.json");
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  Soldier& s = soldier("Walker");
  Soldier& sentry = soldier("Sentry");
  SceneObject& gun = *engine.find("Walker/Gun");
  LineRenderer& line = *gun.getComponent<LineRenderer>();
  AudioSource& source = *engine.find("Sounds")->getComponent<AudioSource>();
  SceneObject& leader = *engine.find("Army/Leader");
  const Vec3 sentryAt = sentry.object()->position();
  const std::vector<Ref<SceneObject>> robots = robotsInRows();
  auto nearest = [&] {
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<SceneObject>& r : robots)
      if (r && !unit(r).isDead) best = std::min(best, glm::distance(r->position(), s.object()->position()));
    return best;
  };

  struct Shot {
    SceneObject* robot;
    int frame;
    double at;
    Vec3 robotAt;
  };
  struct Line {
    int frame;
    double from, to = -1.0;
  };
  std::vector<Shot> shots;
  std::vector<Line> lines;
  std::vector<int> moves, soundFrames;
  std::vector<float> nearestAfter{nearest()};
  std::vector<double> timeAt{Time::time()};
  int playCount = source.playCount, runOverAt = -1;
  for (int f = 1; f < 60 * 20 && !a.isLevelFinished; ++f) {
    const Vec3 before = s.object()->position();
    run(1);
    const Vec3 after = s.object()->position();
    nearestAfter.push_back(nearest());
    timeAt.push_back(Time::time());
    if (after != before) {
      // Along -z (neither pX nor nX) by clamp01(walkSpeed * frame time), and nothing else.
      moves.push_back(f);
      EXPECT_NEAR(after.z, before.z - clamp01(s.walkSpeed * Time::deltaTime()), 1e-5f) << "frame " << f;
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.y, before.y);
    }
    for (const Ref<SceneObject>& r : robots)
      if (unit(r).dieCo && std::none_of(shots.begin(), shots.end(), [&](const Shot& x) { return x.robot == r.get(); }))
        shots.push_back({r, f, Time::time(), r->position()});
    if (line.positionCount() == 2 && (lines.empty() || lines.back().to >= 0.0)) {
      lines.push_back({f, Time::time()});
      const Shot& last = shots.back();
      EXPECT_EQ(line.positions[0], gun.position());
      EXPECT_LT(glm::distance(line.positions[1], last.robotAt + Vec3(0.f, 1.f, 0.f)), 1e-4f)
          << "1 above the robot shot";
    }
    if (line.positionCount() == 0 && !lines.empty() && lines.back().to < 0.0) lines.back().to = Time::time();
    EXPECT_TRUE(line.positionCount() == 0 || line.positionCount() == 2);
    if (source.playCount > playCount) soundFrames.push_back(f);
    playCount = source.playCount;
    if (runOverAt < 0 && sentry.died) {
      runOverAt = f;
      EXPECT_LT(std::fabs(leader.position().z - sentryAt.z), 1.f) << "where the army's trigger meets it";
    }
  }
  ASSERT_TRUE(a.isLevelFinished);

  // It walked in one stretch: from about the frame the robots came within walkDistance to the
  // frame the nearest one was closer than shootDistance, and never again.
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back() - moves.front() + 1, static_cast<int>(moves.size()));
  EXPECT_LT(nearestAfter[moves.front() - 1], s.walkDistance + 1.f);
  EXPECT_GT(nearestAfter[moves.front() - 1], s.walkDistance - 1.f);
  const int stop = moves.back();
  EXPECT_LT(nearestAfter[stop], s.shootDistance + 0.2f);
  EXPECT_GT(nearestAfter[stop - 1], s.shootDistance - 0.2f);

  // A robot a pass: the first 0.4 s after the walk started the shooting, the next one frame,
  // shootWaitTime and 0.4 s later (each wait ends in the first frame past it).
  ASSERT_GE(shots.size(), 2u);
  EXPECT_GE(shots[0].at - timeAt[stop], Soldier::kAimTime - 1e-5);
  EXPECT_LT(shots[0].at - timeAt[stop], Soldier::kAimTime + 1.0 / 60.0);
  EXPECT_LT(nearestAfter[shots[0].frame - 1], glm::distance(shots[0].robotAt, s.object()->position()) + 0.1f)
      << "the nearest robot";
  for (size_t i = 1; i < shots.size(); ++i) {
    const double gap = shots[i].at - shots[i - 1].at;
    EXPECT_GT(gap, Soldier::kAimTime + s.shootWaitTime + 1.0 / 60.0 - 1e-5);
    EXPECT_LT(gap, Soldier::kAimTime + s.shootWaitTime + 4.0 / 60.0);
  }
  EXPECT_EQ(a.robotsDied, static_cast<int>(shots.size()));
  EXPECT_GT(yawGap(yawOf(s.object()->rotation()), 0.f), 1.f) << "turned from its start";
  EXPECT_LT(yawGap(yawOf(s.object()->rotation()), yawAlong(shots.back().robotAt - s.object()->position())), 0.01f)
      << "facing the robot it shot last";

  // Each shot shows its line from the next frame on for lineTime, with the sound player's
  // soldier shot, on its one source.
  ASSERT_EQ(lines.size(), shots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(lines[i].frame, shots[i].frame + 1);
    if (lines[i].to < 0.0) continue;  // the level ended while it showed
    EXPECT_GE(lines[i].to - lines[i].from, s.lineTime - 1e-5);
    EXPECT_LT(lines[i].to - lines[i].from, s.lineTime + 1.0 / 60.0);
  }
  EXPECT_EQ(line.startWidth, s.lineWidth);
  EXPECT_EQ(line.endWidth, s.lineWidth);
  ASSERT_EQ(soundFrames.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(soundFrames[i], lines[i].frame);
  EXPECT_EQ(source.clip, "soldier_shot");
  EXPECT_EQ(engine.sounds().byClip.at("soldier_shot"), shots.size());

  // The one in the army's way, which never saw a robot, was run over; the walker dances.
  ASSERT_GE(runOverAt, 0);
  EXPECT_EQ(sentry.object()->position(), sentryAt);
  EXPECT_EQ(a.soldiersKilled, 1);
  run(1);
  Animator& walker = *s._animator;
  EXPECT_TRUE(walker.GetBool("Dance"));
  EXPECT_TRUE(walker.GetBool("Walk")) << "never set back";
  EXPECT_FALSE(sentry._animator->GetBool("Dance"));
  EXPECT_TRUE(sentry._animator->GetBool("Die"));
}

TEST_F(FightTest, WithoutAnArmyEnemiesGoOnAndASoldierFiresOnlyAtARobot) {
  // The post (on the robots' layer, no robot unit) is 5 from the soldier and first in its scan.
  struct Case {
    const char* name;
    float robotZ;  // the soldier stands at z 10
    bool fires;
  };
  loadFixtureTemplate("fight_shell");
  for (const Case& c : {Case{"the post is nearest", 2.f, false}, Case{"the robot is nearest", 7.f, true}}) {
    SCOPED_TRACE(c.name);
    loadGameFile("no_army.json");
    SceneObject* robot = strayRobot({0.f, 0.f, c.robotZ});
    robot->setLayer(PlayerRobot::kRobotLayer);
    run(1);
    ASSERT_FALSE(PlayerRobot::instance);
    Soldier& s = soldier("Soldier");
    AudioSource& source = *engine.find("Sounds")->getComponent<AudioSource>();
    bool lineShown = false;
    Quat facing = s.object()->rotation();  // when it shot, or at the end
    for (int f = 0; f < 150; ++f) {
      const bool shot = static_cast<bool>(unit(robot).dieCo);
      run(1);
      lineShown = lineShown || s.line->positionCount() > 0;
      if (!shot) facing = s.object()->rotation();
    }
    ASSERT_TRUE(s.attackCo) << "it walked up and aimed";
    const Vec3 aimedAt = c.fires ? robot->position() : engine.find("Post")->position();
    EXPECT_LT(yawGap(yawOf(facing), yawAlong(aimedAt - s.object()->position())), 0.01f);
    EXPECT_EQ(static_cast<bool>(unit(robot).dieCo), c.fires);
    EXPECT_EQ(lineShown, c.fires);
    EXPECT_EQ(source.playCount, c.fires ? 1 : 0);

    // The tank sees them, but with no army it has no front row to aim at: it falls silent.
    Tank& t = tank("Tank");
    EXPECT_TRUE(t.walkCo.finished());
    int shells = 0;
    engine.forEachObject([&](SceneObject& o) { shells += o.getComponent<TankBullet>() ? 1 : 0; });
    EXPECT_EQ(shells, 0);

    // A shell that lands by the robot still throws it.
    if (!c.fires) {
      SceneObject* shell = engine.instantiate(engine.templates().at("fight_shell"),
                                              robot->position() + Vec3(0.f, 1.f, 0.5f), Quat(1.f, 0.f, 0.f, 0.f));
      run(60);
      EXPECT_FALSE(shell->getComponent<Collider>()->enabled());
      EXPECT_TRUE(unit(robot).explodeCo);
    }
    EXPECT_EQ(Time::timeScale(), 1.f);
  }
}

}  // namespace
}  // namespace bm::test
