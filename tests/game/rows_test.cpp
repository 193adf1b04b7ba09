// The rows of the army on the real frame loop: the trail delay, the border clamps and the
// lay-out of a new row's robots.
#include <algorithm>
#include <set>

#include "army_fixture.h"

namespace bm::test {
namespace {

float holderX(RowRobotController& r) { return r.slotHolder()->localPosition().x; }
/// Signed yaw of a robot's local rotation, in degrees.
float localYaw(SceneObject* robot) {
  float y = robot->localEulerAngles().y;
  return y > 180.f ? y - 360.f : y;
}

TEST_F(ArmyTest, EachRowRepeatsTheArmysSidewaysMoveFiveFramesPerPlaceLater) {
  loadArmy({{"startRow", 4}});
  const int rows = 4;
  std::vector<int> firstMove(rows, 0), firstTurn(rows, 0);
  holdJoystick(0.f);
  run(60);
  holdJoystick(0.5f);  // from frame 61 the army moves sideways and turns by 22.5 degrees
  for (int f = 61; f <= 100; ++f) {
    run(1);
    ASSERT_EQ(engine.time().frameCount, static_cast<uint64_t>(f));
    for (int k = 0; k < rows; ++k) {
      if (!firstMove[k] && holderX(row(k)) != 0.f) firstMove[k] = f;
      if (!firstTurn[k] && std::fabs(localYaw(row(k).robots[3]) - 22.5f) < 1e-3f) firstTurn[k] = f;
    }
  }
  for (int k = 0; k < rows; ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    EXPECT_EQ(firstMove[k], 61 + 5 * k);
    EXPECT_EQ(firstTurn[k], 61 + 5 * k);
  }
  // The track distance has no delay: the rows keep their spacing behind the army.
  run(120);
  for (int k = 0; k < rows; ++k)
    EXPECT_NEAR(glm::distance(row(k).object()->position(), settledPlace(row(k))), 0.f, 0.01f) << "row " << k;
}

TEST_F(ArmyTest, WhileTheTrailIsShortARowFollowsItsOldestEntry) {
  loadArmy();
  holdJoystick(1.f);
  run(1);  // one entry: every row reads it, however far back its delay reaches
  const float front = holderX(row(0));
  EXPECT_GT(front, 0.f);
  for (size_t k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(holderX(row(k)), front) << "row " << k;
  run(1);  // the front row reads the new entry; the rows behind still read the first one
  EXPECT_NE(holderX(row(0)), holderX(row(1)));
  EXPECT_FLOAT_EQ(holderX(row(1)), holderX(row(4)));
}

TEST_F(ArmyTest, RowsStopAtTheirBordersWithTheirRobotsFacingAhead) {
  struct Case {
    const char* name;
    float joystick;
    int frames;         // held this long, then let go while the column settles
    float expectedX;    // every row's offset once settled
    float expectedYaw;  // the front row's robots while the joystick is held
  };
  const Case cases[] = {
      {"hard left", -1.f, 240, -3.f, 0.f},
      {"hard right", 1.f, 240, 3.f, 0.f},
      // 30 steps of 0.1 * 5 * (5 / 60) take the army to 1.25, inside the borders.
      {"gently right", 0.1f, 30, 1.25f, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadArmy();
    holdJoystick(c.joystick);
    for (int f = 0; f < c.frames; ++f) {
      run(1);
      for (size_t k = 0; k < army().rowsList.size(); ++k) {
        ASSERT_GE(holderX(row(k)), -3.f);
        ASSERT_LE(holderX(row(k)), 3.f);
      }
    }
    for (size_t m = 0; m < 8; ++m) EXPECT_NEAR(localYaw(row(0).robots[m]), c.expectedYaw, 1e-3f) << m;
    // The army itself goes beyond the rows' borders, but stays inside (-5, 5).
    EXPECT_LT(std::fabs(army().robot->localPosition().x), 5.f);
    holdJoystick(0.f);  // the offset stays where it is; the column catches up
    run(120);
    for (size_t k = 0; k < army().rowsList.size(); ++k) EXPECT_NEAR(holderX(row(k)), c.expectedX, 1e-3f) << "row " << k;
  }
}

/// Makes a new row the way growth does: robots at the gate's stock, initialRow false, placed
/// at the front of the column.
RowRobotController& addNewFrontRow(ArmyTest& t, Engine& engine, int robots, std::vector<SceneObject*>& made) {
  PlayerRobot& a = *PlayerRobot::instance;
  for (size_t i = 0; i < a.rowsList.size(); ++i) a.rowsList[i]->listIndex = static_cast<int>(i) + 1;
  SceneObject* rowObject = engine.createObject("New Row");
  SceneObject* holder = engine.createObject("Slots", rowObject);
  auto* r = rowObject->addComponent<RowRobotController>();
  r->listIndex = 0;
  r->trackPath = a.trackPath;
  for (int i = 0; i < robots; ++i) {
    SceneObject* robot = t.strayRobot({0.f, 0.f, a.distanceTravelled + 5.f});
    robot->setTag("Robot");
    robot->setLayer(PlayerRobot::kRobotLayer);
    robot->setParent(holder);
    r->robots.push_back(robot);
    made.push_back(robot);
  }
  r->deadRobotCount = 8 - robots;
  a.StartRoutine(r->Move());
  a.rowsList.insert(a.rowsList.begin(), r);
  return *r;
}

std::set<int> sentSoFar(const std::vector<SceneObject*>& robots) {
  std::set<int> s;
  for (size_t m = 0; m < robots.size(); ++m)
    if (robots[m]->getComponent<SingleRobotController>()->startCo) s.insert(static_cast<int>(m));
  return s;
}

TEST_F(ArmyTest, ANewRowSendsItsRobotsFromBothEndsInwards) {
  struct Case {
    int robots;
    std::vector<std::set<int>> steps;  // robots sent by the end of each step, cumulative
  };
  const Case cases[] = {
      {8, {{7, 6, 0, 1}, {7, 6, 0, 1, 5, 4, 2, 3}}},
      {5, {{4, 3, 0, 1}, {4, 3, 0, 1, 2}}},
      {1, {{0}}},
      {0, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.robots) + " robots");
    loadArmy();
    run(1);
    std::vector<SceneObject*> robots;
    RowRobotController& r = addNewFrontRow(*this, engine, c.robots, robots);
    EXPECT_TRUE(sentSoFar(robots).empty());
    for (size_t s = 0; s < c.steps.size(); ++s) {
      run(1);  // the first step runs before the row's first frame, each later one a frame later
      EXPECT_EQ(sentSoFar(robots), c.steps[s]) << "step " << s;
    }
    run(1);
    // What still runs on the row are the robots' glides; the lay-out itself has ended.
    const auto gliding = std::count_if(robots.begin(), robots.end(), [](SceneObject* o) {
      return o->getComponent<SingleRobotController>()->startCo.running();
    });
    EXPECT_EQ(r.runningRoutineCount(), static_cast<size_t>(gliding));
    // Robot m ends in slot m, so a short row leaves its right-hand slots free.
    run(240);
    for (size_t m = 0; m < robots.size(); ++m) {
      EXPECT_NEAR(glm::distance(robots[m]->localPosition(), Vec3(slotX(static_cast<int>(m)), 0.f, 0.f)), 0.f, 1e-5f)
          << m;
      EXPECT_FALSE(robots[m]->getComponent<SingleRobotController>()->startCo) << m;
    }
  }
}

TEST_F(ArmyTest, RobotsThatLeaveDuringTheLayOutAreSkipped) {
  loadArmy();
  run(1);
  std::vector<SceneObject*> robots;
  RowRobotController& r = addNewFrontRow(*this, engine, 8, robots);
  run(1);  // first step: 7, 6, 0 and 1 are on their way
  for (int m = 7; m >= 4; --m)
    ArmyTestAccess::LeaveRow(*robots[static_cast<size_t>(m)]->getComponent<SingleRobotController>());
  ASSERT_EQ(r.robots.size(), 4u);
  EXPECT_EQ(r.deadRobotCount, 4);
  run(1);  // second step: indices 5 and 4 are past the end now; 2 and 3 still go
  EXPECT_EQ(sentSoFar(robots), (std::set<int>{0, 1, 2, 3, 6, 7}));
}

TEST_F(ArmyTest, DestroyingARowObjectEndsItsFollowingRoutineWhileTheArmyMarchesOn) {
  // The row's following routine runs on the army, but its steps are the row's own: once the
  // row is gone it must end, and no later frame may touch the freed row (the sanitizer build
  // checks that).
  loadArmy();
  run(10);
  const size_t routinesBefore = army().runningRoutineCount();
  Ref<SceneObject> doomed = row(1).object();
  engine.destroy(doomed);
  run(1);
  ASSERT_FALSE(doomed);
  EXPECT_EQ(army().runningRoutineCount(), routinesBefore - 1);
  holdJoystick(0.5f);
  run(120);
  EXPECT_NE(holderX(row(0)), 0.f);
  for (size_t k : {size_t{0}, size_t{2}})
    EXPECT_NEAR(glm::distance(row(k).object()->position(), settledPlace(row(k))), 0.f, 0.01f) << "row " << k;
}

}  // namespace
}  // namespace bm::test
