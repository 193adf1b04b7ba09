// The army controller on the real frame loop: its starting rows, its run along the track, and
// how a level ends.
#include "army_fixture.h"

namespace bm::test {
namespace {

// Compares three things that are set separately at load: each row's distance value, its place on
// the track and the local slots of its robots. Only then does it let frames run, because the first
// frame would already move the rows.
TEST_F(ArmyTest, StartingRowsAreBuiltFromTheBackUnderTheLoopRule) {
  // Starting at 5, rows 1 to 4 would stand behind the start of the track: they are placed
  // near its far end and glide from there.
  loadArmy({{"distanceTravelled", 5}});
  PlayerRobot& a = army();
  TrackPath* track = a.trackPath;
  const float length = track->length();
  ASSERT_EQ(a.rowsList.size(), 5u);
  // Five rows of eight robots, and the text over the army must show the same count.
  EXPECT_EQ(a.robotSize, 40);
  EXPECT_EQ(a.robotSizeText->text, "40");
  // Row k belongs at 5 - 4 - 2k, and a negative result has the track length added. Row 0 gives 1
  // and stays; row 4 gives -7 and stands at length - 7.
  const float expected[] = {1.f, length - 1.f, length - 3.f, length - 5.f, length - 7.f};
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    RowRobotController& r = row(k);
    EXPECT_EQ(r.listIndex, static_cast<int>(k));
    EXPECT_TRUE(r.initialRow);
    EXPECT_EQ(r.deadRobotCount, 0);
    // The stored distance is not the place checked below: it runs 7, 5, 3, 1, -1, six ahead of the
    // place, and is kept negative instead of being wrapped.
    EXPECT_FLOAT_EQ(r.distanceTravelled, 2.f + 5.f - 2.f * static_cast<float>(k));
    EXPECT_NEAR(glm::distance(r.object()->position(), track->GetPointAtDistance(expected[k])), 0.f, 1e-3f);
    ASSERT_EQ(r.robots.size(), 8u);
    for (int j = 0; j < 8; ++j) {
      SceneObject* robot = r.robots[static_cast<size_t>(j)];
      EXPECT_EQ(robot->parent(), r.slotHolder());
      // Slots are 0.6 apart and centred on the holder, from -2.1 for robot 0 to 2.1 for robot 7.
      EXPECT_EQ(robot->localPosition(), Vec3(slotX(j), 0.f, 0.f));
      EXPECT_EQ(robot->localScale(), Vec3(0.35f));
      EXPECT_TRUE(unit(robot).isAddedToArmy);
      EXPECT_EQ(unit(robot)._skinnedMeshRenderer->materials, a.robotMaterials);
      // Equality alone would also pass for separate lists with the same content.
      EXPECT_TRUE(unit(robot)._skinnedMeshRenderer->materials.sharesWith(a.robotMaterials)) << "one list for the army";
      EXPECT_EQ(robot->tag(), "Robot");
    }
  }
  // The back rows come forward in a straight glide and settle behind the army.
  run(240);
  // The glide never quite catches a moving target, so the rows are compared with the lagging place
  // from settledPlace, not with their exact track distance.
  for (size_t k = 0; k < 5; ++k)
    EXPECT_NEAR(glm::distance(row(k).object()->position(), settledPlace(row(k))), 0.f, 0.01f) << "row " << k;
}

// The three trail lists must grow in step, as entry i of each describes the same frame.
TEST_F(ArmyTest, EachMovingFrameAddsOneTrailEntryAndTheEndStopsTheTrail) {
  loadArmy();
  holdJoystick(-0.4f);
  run(30);
  PlayerRobot& a = army();
  ASSERT_EQ(a.distances.size(), 30u);
  EXPECT_EQ(a.verticalDistance.size(), 30u);
  EXPECT_EQ(a.eulerY.size(), 30u);
  // A joystick at -0.4 turns the army by -18 degrees, a ratio of 45 per unit.
  EXPECT_FLOAT_EQ(a.eulerY.back(), -18.f);
  EXPECT_FLOAT_EQ(a.verticalDistance.back(), a.robot->localPosition().x);
  EXPECT_FLOAT_EQ(a.distances.back(), a.distanceTravelled);
  EXPECT_EQ(a.robotObj->localRotation(), quatFromEuler({0.f, -18.f, 0.f}));
  EXPECT_NEAR(glm::distance(a.object()->position(), a.trackPath->GetPointAtDistance(a.distanceTravelled)), 0.f, 1e-4f);
  // Run to the end: the trail stops growing and the rows stop following.
  a.distanceTravelled = a.trackPath->length() - 0.1f;
  // With 0.1 left to go, two frames pass the end only at a speed above 3 a second.
  run(2);
  ASSERT_TRUE(a.isReachedEnd);
  const size_t entries = a.distances.size();
  const Vec3 frontAt = row(0).object()->position();
  run(30);
  EXPECT_EQ(a.distances.size(), entries);
  EXPECT_EQ(a.verticalDistance.size(), entries);
  EXPECT_EQ(row(0).object()->position(), frontAt);
}

TEST_F(ArmyTest, TheEndOfTheTrackWinsEvenWithNoRobotLeft) {
  struct Case {
    const char* name;
    int robotPerRow;
    float fromEnd;  // start distance below the track's length
    float speed;
    const char* outcome;
  };
  // At speed 5 a frame covers about 0.083, so a start 0.05 short passes the end in the single
  // frame run, while 60 short does not. In the first case both endings are due in that frame and
  // the win takes precedence. Standing exactly on the end does not count as passing it.
  const Case cases[] = {
      {"passing the end with an empty army", 0, 0.05f, 5.f, "won"},
      {"an empty army before the end", 0, 60.f, 5.f, "failed"},
      {"standing exactly on the end", 8, 0.f, 0.f, "running"},
      {"passing the end with the army", 8, 0.05f, 5.f, "won"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadArmy({{"robotPerRow", c.robotPerRow}, {"speed", c.speed}});
    PlayerRobot& a = army();
    // Set after loading, since the track's length is known only then.
    a.distanceTravelled = a.trackPath->length() - c.fromEnd;
    run(1);
    nlohmann::json report;
    Report::fill(report);
    EXPECT_EQ(report["outcome"], c.outcome);
    const bool won = std::string(c.outcome) == "won", failed = std::string(c.outcome) == "failed";
    EXPECT_EQ(a.isReachedEnd, won);
    EXPECT_EQ(a.isLevelFinished, won || failed);
    // A routine handle converts to true once it has been started, so this shows which ending was
    // launched, and that the other was not.
    EXPECT_EQ(static_cast<bool>(ArmyTestAccess::winCo(a)), won);
    EXPECT_EQ(static_cast<bool>(ArmyTestAccess::failCo(a)), failed);
    EXPECT_EQ(a.winPanel->activeSelf(), won);
    EXPECT_EQ(a.failPanel->activeSelf(), failed);
    EXPECT_EQ(engine.find("Army/Leader/CountDisplay")->activeSelf(), !failed) << "the count display hides on failure";
    EXPECT_EQ(a._animator->GetBool("Idle"), won);
    EXPECT_EQ(a._animator->GetBool("Die"), failed);
    EXPECT_EQ(a._skinnedMeshRenderer->materials[0] == a.deathMat, failed);
    EXPECT_EQ(a.particles->activeSelf(), won);
    // Win and Fail run once and end after a frame; nothing goes back to running.
    run(3);
    if (won) {
      EXPECT_TRUE(ArmyTestAccess::winCo(a).finished());
    }
    if (failed) {
      EXPECT_TRUE(ArmyTestAccess::failCo(a).finished());
    }
    EXPECT_EQ(a.isLevelFinished, won || failed);
  }
}

// Covers three kinds of robot: one in a row, one outside the army and one already picked.
TEST_F(ArmyTest, AtTheEndEveryFreeRobotStandsIdle) {
  loadArmy();
  PlayerRobot& a = army();
  SceneObject* stray = strayRobot({0.f, 0.f, 80.f});
  run(1);
  // The call also marks the robot it returns as taken, which is what exempts it from the idle pose
  // below.
  SceneObject* picked = a.FindNearestRobot();
  ASSERT_NE(picked, nullptr);
  // Establishes that the pose is off beforehand, so the later check proves that the finish
  // switched it on.
  EXPECT_FALSE(unitAt(2, 3)._animator->GetBool("Idle"));
  a.distanceTravelled = a.trackPath->length() - 0.01f;
  run(2);
  ASSERT_TRUE(a.isLevelFinished);
  EXPECT_TRUE(unitAt(2, 3)._animator->GetBool("Idle"));
  EXPECT_TRUE(unit(stray)._animator->GetBool("Idle"));
  EXPECT_FALSE(unit(picked)._animator->GetBool("Idle")) << "a picked robot keeps its animation";
}

}  // namespace
}  // namespace bm::test
