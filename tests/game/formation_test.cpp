// Keeping the column consistent as robots leave and join: placing collected robots, dropping
// emptied rows, renumbering, and picking the next robot to send.
#include <functional>

#include "army_fixture.h"

namespace bm::test {
namespace {

TEST_F(ArmyTest, CollectedRobotsFillFreedSlotsFrontRowFirst) {
  loadArmy({{"startRow", 3}, {"robotPerRow", 5}});
  run(1);
  PlayerRobot& a = army();
  ASSERT_EQ(a.robotSize, 15);
  std::vector<SceneObject*> strays;
  for (int i = 0; i < 3; ++i) {
    strays.push_back(strayRobot({4.f, 0.f, 30.f + static_cast<float>(i)}));
    unit(strays.back()).isAddedToArmy = true;
    a.collectedSingleRobots.push_back(&unit(strays.back()));
  }

  // Starting rows count no free slots, even with three of eight empty.
  EXPECT_FALSE(ArmyTestAccess::PlaceInRow(a));
  EXPECT_EQ(a.collectedSingleRobots.size(), 3u);
  EXPECT_EQ(a.robotSize, 15);

  // A robot leaves the middle row (as a leap does): from now on that row takes robots.
  SceneObject* leaver = row(1).robots[1];
  ArmyTestAccess::LeaveRow(unit(leaver));
  leaver->setParent(nullptr);
  ASSERT_EQ(row(1).deadRobotCount, 1);
  const std::vector<Ref<SceneObject>> stayed = row(1).robots;

  ASSERT_TRUE(ArmyTestAccess::PlaceInRow(a));
  RowRobotController& r = row(1);
  ASSERT_EQ(r.robots.size(), 5u);
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(r.robots[m].get(), stayed[m].get());
    EXPECT_EQ(r.robots[m]->localPosition(), Vec3(slotX(m), 0.f, 0.f)) << "closed up at once, slot " << m;
  }
  SingleRobotController& placed = unit(strays[0]);
  EXPECT_EQ(r.robots[4].get(), strays[0]);
  EXPECT_EQ(strays[0]->parent(), r.slotHolder());
  EXPECT_TRUE(placed.startCo.running()) << "only the new robot glides";
  EXPECT_EQ(r.deadRobotCount, 3);
  EXPECT_EQ(strays[0]->tag(), "Robot");
  EXPECT_EQ(strays[0]->layer(), 6);
  EXPECT_EQ(strays[0]->layer(), Layers::current().number("Robot"));
  EXPECT_EQ(placed._skinnedMeshRenderer->materials, a.robotMaterials);
  EXPECT_EQ(a.robotSize, 16);
  EXPECT_EQ(a.robotSizeText->text, "16");
  EXPECT_EQ(a.collectedSingleRobots.size(), 2u);

  // Once the front row has a free slot it comes first, and is filled up to eight.
  ArmyTestAccess::LeaveRow(unitAt(0, 4));
  ASSERT_TRUE(ArmyTestAccess::PlaceInRow(a));
  EXPECT_EQ(row(0).robots.back().get(), strays[1]);
  EXPECT_EQ(row(0).deadRobotCount, 3);
  ASSERT_TRUE(ArmyTestAccess::PlaceInRow(a));
  EXPECT_EQ(row(0).robots.back().get(), strays[2]);
  EXPECT_EQ(row(0).robots.size(), 6u);
  EXPECT_EQ(row(0).deadRobotCount, 2);
  EXPECT_FALSE(ArmyTestAccess::PlaceInRow(a)) << "nobody waits";

  run(300);
  EXPECT_NEAR(glm::distance(strays[0]->localPosition(), Vec3(slotX(4), 0.f, 0.f)), 0.f, 1e-6f);
  EXPECT_FALSE(placed.startCo);
}

TEST_F(ArmyTest, DroppingARowMovesTheRowsBehindItUp) {
  struct Case {
    const char* name;
    int drop;  // index in rowsList, or -1 for a row that is not in it
  };
  for (const Case& c : {Case{"a row outside the column", -1}, Case{"the front row", 0}, Case{"a middle row", 2}}) {
    SCOPED_TRACE(c.name);
    loadArmy();
    run(10);
    PlayerRobot& a = army();
    std::vector<RowRobotController*> before;
    for (auto& r : a.rowsList) before.push_back(r);
    RowRobotController* dropped = nullptr;
    if (c.drop < 0) {
      dropped = engine.createObject("Loose Row")->addComponent<RowRobotController>();
    } else {
      dropped = before[static_cast<size_t>(c.drop)];
    }
    a.PopFromStack(dropped);
    std::vector<RowRobotController*> expected = before;
    if (c.drop >= 0) expected.erase(expected.begin() + c.drop);
    ASSERT_EQ(a.rowsList.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(a.rowsList[i].get(), expected[i]);
      EXPECT_EQ(a.rowsList[i]->listIndex, static_cast<int>(i));
    }
    if (c.drop < 0) continue;
    EXPECT_EQ(dropped->listIndex, c.drop) << "a dropped row keeps its last place";
    EXPECT_TRUE(dropped->object()->activeInHierarchy());
    // The rows behind glide up by one row distance.
    run(120);
    for (size_t i = 0; i < a.rowsList.size(); ++i)
      EXPECT_NEAR(glm::distance(row(i).object()->position(), settledPlace(row(i))), 0.f, 0.01f) << i;
  }
}

TEST_F(ArmyTest, TheLastRobotToLeaveARowDropsItAndStopsItsOwnRoutines) {
  loadArmy({{"startRow", 3}, {"robotPerRow", 2}});
  run(1);
  RowRobotController* front = &row(0);
  SingleRobotController& first = unitAt(0, 0);
  SingleRobotController& last = unitAt(0, 1);
  ArmyTestAccess::LeaveRow(first);
  EXPECT_EQ(army().rowsList.size(), 3u);
  // Emptying the row stops the robot's glide into its slot, which runs on the row, but not the
  // routines running on the robot itself: a dying robot must still close.
  last.startCo = last.MoveToPlaceAndScale(Vec3(5.f, 0.f, 0.f), Vec3(1.f));
  front->StartRoutine(last.startCo);
  last.StartRoutine(last.SelfClose());
  ASSERT_TRUE(last.startCo.running());
  ArmyTestAccess::LeaveRow(last);
  EXPECT_FALSE(last.startCo.running());
  EXPECT_EQ(last.runningRoutineCount(), 1u);
  ASSERT_EQ(army().rowsList.size(), 2u);
  EXPECT_NE(army().rowsList[0].get(), front);
  EXPECT_EQ(row(0).listIndex, 0);
  EXPECT_EQ(row(1).listIndex, 1);
  // A robot that is in no row has nothing to leave.
  SceneObject* stray = strayRobot({0.f, 0.f, 50.f});
  ArmyTestAccess::LeaveRow(unit(stray));
  EXPECT_EQ(army().rowsList.size(), 2u);
}

TEST_F(ArmyTest, TheNearestRobotIsTheFirstFreeOneFrontRowFirstAndIsReserved) {
  struct Pick {
    int row, slot;  // -1: none
  };
  struct Case {
    const char* name;
    std::function<void(ArmyTest&)> prepare;
    std::vector<Pick> picks;
  };
  const Case cases[] = {
      {"all free", [](ArmyTest&) {}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {-1, -1}}},
      {"reserved and dead robots are passed over",
       [](ArmyTest& t) {
         t.unitAt(0, 0).canDie = false;
         t.unitAt(0, 1).isDead = true;
         t.unitAt(1, 1).canDie = false;
       },
       {{0, 2}, {1, 0}, {1, 2}, {-1, -1}}},
      {"a robot that is gone ends the search in its row",
       [](ArmyTest& t) {
         t.engine.destroy(t.row(0).robots[1]);
         t.run(1);
       },
       {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {-1, -1}}},
      {"an army counted empty", [](ArmyTest& t) { t.army().robotSize = 0; }, {{-1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadArmy({{"startRow", 2}, {"robotPerRow", 3}});
    run(1);
    c.prepare(*this);
    for (const Pick& p : c.picks) {
      SceneObject* expected =
          p.row < 0 ? nullptr : row(static_cast<size_t>(p.row)).robots[static_cast<size_t>(p.slot)].get();
      SceneObject* got = army().FindNearestRobot();
      EXPECT_EQ(got, expected) << "expected row " << p.row << " slot " << p.slot;
      if (got) {
        EXPECT_FALSE(unit(got).canDie) << "reserved";
      }
    }
  }
}

}  // namespace
}  // namespace bm::test
