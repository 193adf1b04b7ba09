// A barrier across the army's straight, played on the real frame loop
// (tests/data/game/barrier.json: four kinematic blocks across the road at 45, 2 rows of 8
// robots from 20).
#include <set>

#include "fight_fixture.h"

namespace bm::test {
namespace {

TEST_F(FightTest, ABarrierReachedByARobotBurstsItsBlocksFlyAwayFromTheArmyAndLand) {
  struct Case {
    const char* name;
    int freedAfter;  // frames after the scan until a robot is free, or -1: free all along
  };
  for (const Case& c : {Case{"a robot free when it is found", -1}, Case{"no robot free until later", 20}}) {
    SCOPED_TRACE(c.name);
    loadGameFile("barrier.json");
    holdJoystick(0.f);
    run(1);
    PlayerRobot& a = army();
    SceneObject& barrier = *engine.find("Barrier");
    const Vec3 barrierAt = barrier.position();
    const std::vector<Ref<SceneObject>> robots = robotsInRows();
    // A gentle push, so the blocks land on the fixture's ground (the robot's defaults throw them
    // off any road).
    for (const Ref<SceneObject>& r : robots) {
      unit(r).forceAmount = 1.f;
      unit(r).upForce = 4.f;
      if (c.freedAfter >= 0) unit(r).canDie = false;  // all of them taken
    }
    std::vector<Rigidbody*> blocks;
    std::vector<Vec3> blocksAt;
    for (int i = 0; i < barrier.childCount(); ++i) {
      blocks.push_back(barrier.child(i)->getComponent<Rigidbody>());
      blocksAt.push_back(barrier.child(i)->position());
    }
    ASSERT_EQ(blocks.size(), 4u);

    int scanAt = -1, sentAt = -1, arrivedAt = -1;
    SceneObject* leaper = nullptr;
    for (int f = 1; f < 60 * 12 && (arrivedAt < 0 || f <= arrivedAt + 150); ++f) {
      run(1);
      if (scanAt < 0 && !barrier.getComponent<Collider>()->enabled()) scanAt = f;
      if (c.freedAfter >= 0 && scanAt >= 0 && f == scanAt + c.freedAfter)
        for (const Ref<SceneObject>& r : robots) unit(r).canDie = true;
      for (const Ref<SceneObject>& r : robots)
        if (unit(r).jump && !leaper) {
          leaper = r;
          sentAt = f;
        }
      if (leaper && arrivedAt < 0 && unit(leaper).jumpCo.finished()) {
        arrivedAt = f;
        // Every block let go with the same push, away from the army and up.
        const Vec3 v = blocks[0]->velocity();
        EXPECT_GT(v.z, 0.5f);
        EXPECT_GT(v.y, 0.5f);
        for (Rigidbody* b : blocks) {
          EXPECT_FALSE(b->isKinematic);
          EXPECT_LT(glm::distance(b->velocity(), v), 1e-4f);
        }
        EXPECT_EQ(a.barriersBurst, 1);
        // On top of the barrier: the arc's height follows the distance left along z, one frame
        // behind.
        const Vec3 p = leaper->position();
        EXPECT_LT(glm::distance(Vec3(p.x, 0.f, p.z), Vec3(barrierAt.x, 0.f, barrierAt.z)), 0.02f);
        EXPECT_GT(p.y, SingleRobotController::kBarrierHeight - 0.01f);
        EXPECT_LT(p.y, SingleRobotController::kBarrierHeight + 0.3f);
      }
    }

    // The order goes out in the frame of the scan, or in the frame after a robot comes free,
    // however long the barrier waited in the queue.
    ASSERT_GE(scanAt, 0);
    ASSERT_NE(leaper, nullptr);
    EXPECT_EQ(sentAt, c.freedAfter < 0 ? scanAt : scanAt + c.freedAfter + 1);
    EXPECT_TRUE(unit(leaper).attackToBarrier);
    EXPECT_EQ(unit(leaper).barrier.get(), &barrier);
    EXPECT_EQ(unit(leaper).targetSoldier.get(), &barrier);
    EXPECT_TRUE(a.barriers.empty());
    int leapt = 0;
    for (const Ref<SceneObject>& r : robots) leapt += unit(r).jump ? 1 : 0;
    EXPECT_EQ(leapt, 1) << "one robot a barrier";
    ASSERT_GE(arrivedAt, 0);

    // Two and a half seconds later the blocks lie on the ground, further from the army than
    // they stood; the barrier object itself has not moved, nor has the time scale.
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Vec3 p = blocks[i]->object()->position();
      EXPECT_GT(p.y, 0.25f) << "block " << i;
      EXPECT_LT(p.y, 0.75f) << "block " << i;
      EXPECT_GT(p.z, blocksAt[i].z + 1.f) << "block " << i;
    }
    EXPECT_EQ(barrier.position(), barrierAt);
    EXPECT_EQ(a.barriersBurst, 1);
    EXPECT_EQ(barrier.getComponent<AudioSource>()->playCount, 1);
    EXPECT_EQ(Time::timeScale(), 1.f);
  }
}

}  // namespace
}  // namespace bm::test
