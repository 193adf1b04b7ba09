// One robot: gliding into its slot and closing itself; and the pools that hand robots out.
#include "army/robot_pools.h"
#include "army_fixture.h"

namespace bm::test {
namespace {

// Angle in degrees between two rotations, whichever sign their quaternions carry: q and -q turn
// alike, hence the fabs. The min keeps a dot product that rounds just above 1 from making acos
// return NaN. A dot of 0.966 is the cosine of 15 degrees, so the result is 30.
float angleBetween(const Quat& a, const Quat& b) {
  return glm::degrees(2.f * std::acos(std::min(1.f, std::fabs(glm::dot(a, b)))));
}

TEST_F(ArmyTest, MoveToPlaceGlidesIntoTheSlotOrArrivesInItsFirstStep) {
  struct Case {
    const char* name;
    Vec3 offset;  // from the slot, in the slot holder
    bool jumped;
    bool arrivesAtOnce;
    bool detached;  // no longer under a slot holder: the target acts as a world position
  };
  // The first offset is 0.006 on two axes, about 0.0085 long, so it falls just inside 0.01.
  const Case cases[] = {
      {"within 0.01 of the slot", {0.006f, 0.f, 0.006f}, false, true, false},
      {"three units behind", {0.f, 0.f, -3.f}, false, false, false},
      {"a robot that has leapt", {0.f, 0.f, -3.f}, true, true, false},
      {"a robot without a parent", {0.f, 0.f, -3.f}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadArmy({{"startRow", 1}});
    run(1);
    PlayerRobot& a = army();
    SceneObject* robot = row(0).robots[2];
    SingleRobotController& u = unit(robot);
    const Vec3 slot(slotX(2), 0.f, 0.f);
    if (c.detached) robot->setParent(nullptr);
    // A detached robot has no parent to line up with, so its turn is measured against the identity
    // rotation.
    const Quat parentTurn = c.detached ? Quat(1.f, 0.f, 0.f, 0.f) : robot->parent()->rotation();
    robot->setLocalPosition(slot + c.offset);
    // Starting 30 degrees off leaves 25 after one step of 5, the figure checked below.
    robot->setRotation(parentTurn * quatFromEuler({0.f, 30.f, 0.f}));
    auto* collider = robot->getComponent<Collider>();
    // The collider and isAddedToArmy start out false, so finding them true later proves that the
    // routine set them.
    collider->setEnabled(false);
    u.jumped = c.jumped;
    u.isAddedToArmy = false;

    // The handle is stored before the routine starts because the first step runs inside
    // StartRoutine: a robot that arrives at once must already have startCo empty when the checks
    // follow, with no frame run in between.
    u.startCo = u.MoveToPlaceAndScale(slot, a.robotsScale);
    a.StartRoutine(u.startCo);
    EXPECT_TRUE(u.isAddedToArmy);
    EXPECT_EQ(robot->localScale(), Vec3(0.35f)) << "the scale argument is not used";
    if (c.arrivesAtOnce) {
      EXPECT_FALSE(u.startCo);
      EXPECT_TRUE(collider->enabled());
      EXPECT_LT(angleBetween(robot->rotation(), parentTurn), 0.05f);
      EXPECT_EQ(robot->localPosition(), c.jumped ? slot + c.offset : slot) << "a leaping robot is not pulled back";
      continue;
    }
    // One step: a twelfth of the way (5 per second over a sixtieth), and at most 5 degrees.
    EXPECT_TRUE(u.startCo.running());
    EXPECT_FALSE(collider->enabled());
    // The z offset goes from -3 to -2.75 in this step.
    EXPECT_NEAR(robot->localPosition().z, -3.f * (1.f - 5.f / 60.f), 1e-5f);
    EXPECT_NEAR(angleBetween(robot->rotation(), parentTurn), 25.f, 0.05f);
    int frames = 0;
    // The cap makes a glide that never arrives fail the checks below instead of hanging the test.
    while (u.startCo && frames < 600) {
      run(1);
      ++frames;
    }
    EXPECT_FALSE(u.startCo);
    EXPECT_EQ(robot->localPosition(), slot);
    EXPECT_TRUE(collider->enabled());
    // Equal steps of a twelfth would arrive after 12, so this bound holds only if the glide slows
    // as it nears the slot.
    EXPECT_GT(frames, 30);
  }
}

// At 60 frames a second the robot must still be active after 55 frames and inactive after 65,
// which brackets the second by five frames on either side.
TEST_F(ArmyTest, SelfCloseDeactivatesTheRobotASecondLater) {
  loadArmy({{"startRow", 1}});
  run(1);
  SingleRobotController& u = unitAt(0, 0);
  u.StartRoutine(u.SelfClose());
  run(55);
  EXPECT_TRUE(u.object()->activeSelf());
  run(10);
  EXPECT_FALSE(u.object()->activeSelf());
}

/// The test ground (with or without its army) and a robot pool of `children` robots whose
/// `robots` list has `listed` entries, naming the children in turn.
std::string poolLevel(int children, int listed, bool withArmy) {
  nlohmann::json pool = {{"name", "Pool"}, {"children", nlohmann::json::array()}};
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < children; ++i)
    pool["children"].push_back(
        {{"template", "robot"}, {"name", "Pooled " + std::to_string(i)}, {"position", {10, 0, i}}});
  // Indices wrap round, so 2 children with 3 entries are listed as 0, 1, 0. The conditional avoids
  // a modulo by zero when there are no children.
  for (int i = 0; i < listed; ++i) list.push_back("Pool/Pooled " + std::to_string(children ? i % children : 0));
  if (children == 0 && listed > 0) {  // list objects elsewhere: a pool without children queues nothing
    pool["children"] = nlohmann::json::array();
    list = {"Track"};
  }
  pool["components"] = {{{"type", "PoolSingleRobot"}, {"robots", list}}};
  std::ifstream in(gameDataDir() + "/army.json");
  nlohmann::json level = nlohmann::json::parse(in);
  if (!withArmy) {
    auto& objs = level["objects"];
    for (auto it = objs.begin(); it != objs.end(); ++it)
      if ((*it)["name"] == "Army") {
        objs.erase(it);
        // Erasing invalidates the iterator, so the loop has to end here.
        break;
      }
  }
  level["objects"].push_back(pool);
  std::string path = scratchFile("pool_level.json");
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete before the caller loads it.
  std::ofstream(path) << level.dump();
  return path;
}

// The expected queue length is the smaller of the child count and the list length, and the queue
// keeps the list's order.
TEST_F(ArmyTest, APoolQueuesOneEntryPerChildBeforeItsFirstFrame) {
  struct Case {
    const char* name;
    int children, listed;
    size_t queued;
  };
  const Case cases[] = {
      {"no children", 0, 1, 0},
      {"more entries than children", 2, 3, 2},
      {"fewer entries than children", 3, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<> loaded = engine.loadLevelFile(poolLevel(c.children, c.listed, true));
    ASSERT_TRUE(loaded) << loaded.message();
    PoolSingleRobot* pool = PoolSingleRobot::instance;
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->singleRobots.empty()) << "filled before the first frame, not on creation";
    run(1);
    EXPECT_EQ(pool->singleRobots.size(), c.queued);
    for (size_t i = 0; i < pool->singleRobots.size(); ++i)
      EXPECT_EQ(pool->singleRobots[i].get(), pool->robots[i].get());
    // Loaded together with the pool, the army cloned all its robots: the pool's stay home.
    for (int i = 0; i < c.children; ++i)
      EXPECT_EQ(engine.find("Pool/Pooled " + std::to_string(i))->parent()->name(), "Pool");
  }
}

TEST_F(ArmyTest, AnArmyMadeAfterThePoolsFirstFrameTakesItsRobotsFromThePool) {
  std::string err;
  Result<> loaded = engine.loadLevelFile(poolLevel(3, 3, false));
  ASSERT_TRUE(loaded) << loaded.message();
  run(1);
  PoolSingleRobot* pool = PoolSingleRobot::instance;
  ASSERT_EQ(pool->singleRobots.size(), 3u);
  // The robots are noted down now because building the army empties the queue.
  std::vector<SceneObject*> pooled;
  for (auto& r : pool->singleRobots) pooled.push_back(r);

  SceneObject* armyObject = engine.createObject("Army");
  // The object stays inactive while the fields are filled in, since the army is built on
  // activation and reads its row count, row width and template then.
  armyObject->setActive(false);
  auto* a = armyObject->addComponent<PlayerRobot>();
  a->trackPath = engine.find("Track")->getComponent<TrackPath>();
  a->distanceTravelled = 20.f;
  a->startRow = 2;
  // Two rows of two need four robots and the pool holds three, so the last place has to be filled
  // by a clone of the template.
  a->robotPerRow = 2;
  Result<> robot = loadTemplate(engine, "robot");
  ASSERT_TRUE(robot) << robot.message();
  a->singleRobot = engine.templates().at("robot");
  armyObject->setActive(true);  // creation: the back row is built first, from the queue's front

  ASSERT_EQ(a->rowsList.size(), 2u);
  EXPECT_EQ(a->rowsList[1]->robots[0].get(), pooled[0]);
  EXPECT_EQ(a->rowsList[1]->robots[1].get(), pooled[1]);
  EXPECT_EQ(a->rowsList[0]->robots[0].get(), pooled[2]);
  // The front row is filled last, so its second slot is the one left over when the queue is empty.
  SceneObject* cloned = a->rowsList[0]->robots[1];
  EXPECT_NE(cloned->parent(), nullptr);
  EXPECT_EQ(std::find(pooled.begin(), pooled.end(), cloned), pooled.end()) << "the queue ran dry: a clone";
  EXPECT_TRUE(pool->singleRobots.empty());
  EXPECT_EQ(pooled[0]->parent(), a->rowsList[1]->slotHolder());
  EXPECT_EQ(a->robotSize, 4);
}

}  // namespace
}  // namespace bm::test
