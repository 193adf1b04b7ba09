// The camera rigs on the real frame loop, against numbers worked by hand from the rigs' steps,
// the damped spring and the angle blend (tests/platform/math_test.cpp checks those alone).
#include "presentation/camera_rigs.h"

#include <cmath>

#include "army_fixture.h"

namespace bm::test {
namespace {

constexpr float kTol = 1e-4f;

void expectNear(const Vec3& got, const Vec3& want, float tol = kTol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "axis " << k;
}
void expectLooksAt(const SceneObject& cam, const Vec3& at) {
  expectNear(cam.forward(), glm::normalize(at - cam.position()));
  EXPECT_NEAR(cam.right().y, 0.f, kTol) << "looks with the world's up: no roll";
}

class CameraRigTest : public ArmyTest {
 protected:
  void SetUp() override {
    ArmyTest::SetUp();
    loadGameFile("camera_rigs.json");
  }
  SceneObject& at(const char* path) {
    SceneObject* o = engine.find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
};

// Walker starts at the origin with its look-at point "Look" at (0, 1, 2); the camera starts at
// (0, 6, -8), so offset (0, 6, -8) and distance 10; yCoord 9.
struct ControllerStep {
  const char* what;
  Vec3 player;  // where the walker is put before the frame
  bool moves;
  Vec3 camera;  // where the camera is after it
  Vec3 look;    // the point it looks at
};

const ControllerStep kControllerSteps[] = {
    {"standing still: not even the first frame moves or turns it", {0.f, 0.f, 0.f}, false, {0.f, 6.f, -8.f}, {}},
    {"along +z: 10 behind Look (0, 1, 5), up by 0 + 9", {0.f, 0.f, 3.f}, true, {0.f, 10.f, -5.f}, {0.f, 1.f, 5.f}},
    {"along +x: 10 to the left of Look (3, 1, 5)", {3.f, 0.f, 3.f}, true, {-7.f, 10.f, 5.f}, {3.f, 1.f, 5.f}},
    {"a drift of 6e-6: squared 3.6e-11 is below 1e-10, nothing moves",
     {3.f, 0.f, 3.000006f},
     false,
     {-7.f, 10.f, 5.f},
     {}},
    {"6e-6 more: the drift since the last move, 1.2e-5 along +z, counts",
     {3.f, 0.f, 3.000012f},
     true,
     {3.f, 10.f, -4.999988f},
     {3.f, 1.f, 5.000012f}},
    {"up and on, (0, 4, 3) / 5: y = Look 5 - 10 * 0.8 + player 4 + 9",
     {3.f, 4.f, 6.000012f},
     true,
     {3.f, 10.f, 2.000012f},
     {3.f, 5.f, 8.000012f}},
};

TEST_F(CameraRigTest, CameraControllerKeepsItsDistanceBehindTheWayThePlayerMoves) {
  auto* rig = at("Controller Cam").getComponent<CameraController>();
  SceneObject& cam = at("Controller Cam");
  SceneObject& walker = at("Walker");
  const Quat levelRotation = cam.rotation();
  for (const ControllerStep& s : kControllerSteps) {
    SCOPED_TRACE(s.what);
    const Quat before = cam.rotation();
    walker.setPosition(s.player);
    run(1);
    expectNear(cam.position(), s.camera);
    if (s.moves) {
      expectLooksAt(cam, s.look);
    } else {
      EXPECT_EQ(cam.rotation(), before);
    }
  }
  expectNear(rig->offset, {0.f, 6.f, -8.f});
  EXPECT_NEAR(rig->distance, 10.f, kTol);
  EXPECT_NE(cam.rotation(), levelRotation);
}

TEST_F(CameraRigTest, CameraFollowSlidesAlongZAndStaysPutOnceFinished) {
  SceneObject& cam = at("Follow Cam");
  SceneObject& walker = at("Walker");
  auto* rig = cam.getComponent<CameraFollow>();
  run(1);
  expectNear(cam.position(), {1.f, 5.f, -10.f});    // on its goal (walker z 0 - 10) already
  expectNear(cam.eulerAngles(), {0.f, 30.f, 0.f});  // Turner's rotation

  // Smooth time 0.5: omega 4, x = 4 / 60 = 1/15, decay = 1 / (1 + 1/15 + 0.48/225 + 0.235/3375)
  // = 0.9355678. The walker at z 6 puts the goal at z -4, x and y the camera's own.
  walker.setPosition({0.f, 0.f, 6.f});
  struct Step {
    float z, velocity;
    const char* working;
  };
  const Step steps[] = {
      {-9.987634f, 1.496908f, "change -6, temp (0 - 24) / 60 = -0.4; v = 1.6 * decay; z = -4 - 6.4 * decay"},
      {-9.951952f, 2.800919f,
       "change -5.987634, temp (1.496908 - 23.950536) / 60 = -0.374227; v = (1.496908 + 1.496908) * decay; "
       "z = -4 + (-5.987634 - 0.374227) * decay"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.working);
    run(1);
    expectNear(cam.position(), {1.f, 5.f, s.z});
    expectNear(rig->velocity, {0.f, 0.f, s.velocity});
  }

  // Finished, it ignores the target; Reset puts it at the origin, where it stays.
  ASSERT_TRUE(rig->invoke("OnFinish"));
  EXPECT_FALSE(rig->isStart);
  const Vec3 left = cam.position();
  walker.setPosition({0.f, 0.f, 40.f});
  run(5);
  expectNear(cam.position(), left);
  ASSERT_TRUE(rig->invoke("Reset"));
  EXPECT_FALSE(rig->isStart) << "Reset leaves the state alone";
  run(5);
  expectNear(cam.position(), Vec3{0.f});
  EXPECT_EQ(cam.rotation(), Quat(1.f, 0.f, 0.f, 0.f));
  expectNear(rig->velocity, Vec3{0.f});
}

TEST_F(CameraRigTest, CameraFollowLandsOnItsGoalRatherThanPassingIt) {
  SceneObject& cam = at("Follow Cam");
  auto* rig = cam.getComponent<CameraFollow>();
  at("Walker").setPosition({0.f, 0.f, 6.f});
  // Velocity 600 towards the goal: temp (600 - 24) / 60 = 9.6, z = -4 + 3.6 * decay = -0.63,
  // past the goal -4: it lands on -4 and the velocity is zeroed.
  rig->velocity = {0.f, 0.f, 600.f};
  run(1);
  expectNear(cam.position(), {1.f, 5.f, -4.f});
  expectNear(rig->velocity, Vec3{0.f});
}

TEST_F(CameraRigTest, CameraMovementTurnsAndRisesByItsDampingsAndLooksAtTheTarget) {
  SceneObject& cam = at("Chase Cam");
  const Vec3 runner{0.f, 1.f, 0.f};  // turned to yaw 90; wanted height 1 + 5 = 6
  // Per frame of 1/60 s: turning 6 / 60 = 0.1 of the way, rising 3 / 60 = 0.05 of it.
  struct Step {
    float yaw, height;
    const char* working;
  };
  const Step steps[] = {
      {9.f, 4.1f, "yaw lerp-angle(0, 90, 0.1) = 9; height lerp(4, 6, 0.05) = 4.1"},
      {17.1f, 4.195f, "the camera's yaw is now 9 (it looks along its offset): 9 + 81 * 0.1; 4.1 + 1.9 * 0.05"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.working);
    run(1);
    const float a = glm::radians(s.yaw);
    expectNear(cam.position(), {-10.f * std::sin(a), s.height, -10.f * std::cos(a)});
    expectLooksAt(cam, runner);
    EXPECT_NEAR(cam.eulerAngles().y, s.yaw, 1e-3f);
  }
}

TEST_F(CameraRigTest, CameraMovementTakesTheShorterWayRoundAndKeepsItsOwnWithoutDamping) {
  SceneObject& runner = at("Runner");
  runner.setEulerAngles({0.f, 350.f, 0.f});
  SceneObject& chase = at("Chase Cam");
  chase.setEulerAngles({0.f, 10.f, 0.f});
  run(1);
  // lerp-angle(10, 350, 0.1): d = 340 is above 180, so -20; 10 - 2 = 8 (not 10 + 34).
  EXPECT_NEAR(chase.eulerAngles().y, 8.f, 1e-3f);

  // Dampings 0: the still rig keeps its yaw 0 and its height 4 wherever the target goes.
  SceneObject& still = at("Still Chase Cam");
  runner.setPositionAndRotation({2.f, 3.f, 5.f}, quatFromEuler({0.f, 120.f, 0.f}));
  run(3);
  expectNear(still.position(), {2.f, 4.f, -5.f});
  expectLooksAt(still, {2.f, 3.f, 5.f});
}

TEST_F(CameraRigTest, RigsWithNothingToFollowIdle) {
  at("Walker").setPosition({4.f, 0.f, 9.f});
  run(5);
  for (const char* name : {"Idle Controller", "Idle Follow", "Idle Chase"}) {
    SCOPED_TRACE(name);
    SceneObject& cam = at(name);
    expectNear(cam.position(), {1.f, 2.f, 3.f});
    expectNear(cam.eulerAngles(), {5.f, 6.f, 0.f}, 1e-3f);
  }
  // A followed object that goes away mid-level: the rigs idle from then on.
  SceneObject& controller = at("Controller Cam");
  const Vec3 placed = controller.position();
  engine.destroy(&at("Walker"));
  run(3);
  expectNear(controller.position(), placed);
}

TEST_F(CameraRigTest, CameraControllerWithoutALookAtPointIdles) {
  SceneObject& cam = at("Controller Cam");
  SceneObject& walker = at("Walker");
  // Its children taken away during play (a level cannot load that way, see below).
  for (SceneObject* child : ChildList(walker.children())) child->setParent(nullptr);
  ASSERT_EQ(walker.childCount(), 0);
  walker.setPosition({0.f, 0.f, 3.f});
  run(3);
  expectNear(cam.position(), {0.f, 6.f, -8.f});
}

TEST_F(ArmyTest, ACameraControllerWhosePlayerHasNoChildDoesNotLoad) {
  const std::string path = scratchFile("childless_player.json");
  std::ofstream(path) << R"({"objects": [
    {"name": "Army"},
    {"name": "Cam", "components": [{"type": "CameraController", "player": "Army"}]}]})";
  Result<> loaded = engine.loadLevelFile(path);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.message().find("CameraController on \"Cam\": player \"Army\" has no child"), std::string::npos)
      << loaded.message();
}

}  // namespace
}  // namespace bm::test
