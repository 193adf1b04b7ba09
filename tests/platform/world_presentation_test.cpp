// The data side of what the world shows: effects that play once or loop, which way labels and
// images lie, and how big a world image is.
#include "platform/billboard.h"
#include "test_support.h"

namespace bm::test {
namespace {

using PresentationTest = EngineTest;

// Two effects of 0.5 s, one playing once and one looping, both waiting inactive.
constexpr const char* kEffects = R"({"objects": [
  {"name": "Boom", "active": false, "components": [{"type": "Effect", "lifetime": 0.5}]},
  {"name": "Sparks", "active": false, "components": [{"type": "Effect", "lifetime": 0.5, "loop": true}]}]})";

TEST_F(PresentationTest, AnEffectPlaysOnceUnlessItLoops) {
  Result<> loaded = loadLevelText(kEffects);
  ASSERT_TRUE(loaded) << loaded.message();
  SceneObject* boomObject = engine.find("Boom");
  SceneObject* sparksObject = engine.find("Sparks");
  auto* boom = boomObject->getComponent<Effect>();
  auto* sparks = sparksObject->getComponent<Effect>();
  EXPECT_FALSE(boom->loop) << "effects play once unless marked";
  run(3, 0.1f);
  boomObject->setActive(true);
  sparksObject->setActive(true);
  const double start = Time::time();

  struct Step {
    double at;                  // seconds after activation
    std::optional<float> boom;  // burst age shown, or nothing
    std::optional<float> sparks;
  };
  const Step steps[] = {
      {0.0, 0.f, 0.f},  // both start on activation
      {0.3, 0.3f, 0.3f},
      {0.49, 0.49f, 0.49f},
      {0.501, std::nullopt, 0.001f},  // the one-shot is over; the loop starts again at once
      {0.8, std::nullopt, 0.3f},
      {2.6, std::nullopt, 0.1f},  // and keeps going
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.at << " s after activation");
    std::optional<float> b = boom->burstAge(start + s.at), k = sparks->burstAge(start + s.at);
    ASSERT_EQ(b.has_value(), s.boom.has_value());
    if (b) {
      EXPECT_NEAR(*b, *s.boom, 1e-4f);
    }
    ASSERT_EQ(k.has_value(), s.sparks.has_value());
    if (k) {
      EXPECT_NEAR(*k, *s.sparks, 1e-4f);
    }
  }

  // Replay starts the one-shot again, once.
  run(10, 0.1f);
  ASSERT_FALSE(boom->burstAge(Time::time()));
  boom->Replay();
  EXPECT_NEAR(*boom->burstAge(Time::time() + 0.2), 0.2f, 1e-4f);
  EXPECT_FALSE(boom->burstAge(Time::time() + 0.6));

  // So does activating its object again, after it was switched off.
  run(10, 0.1f);
  boomObject->setActive(false);
  run(1, 0.1f);
  ASSERT_FALSE(boom->burstAge(Time::time()));
  boomObject->setActive(true);
  EXPECT_NEAR(*boom->burstAge(Time::time()), 0.f, 1e-6f);
  EXPECT_EQ(boom->plays, 3);
}

// Where the label's reading direction and top point on screen: +1 right / up, -1 left / down.
struct Facing {
  const char* what;
  bool faceCamera;
  Quat object;
  Quat camera;
  int across;  // sign of the text's direction along the screen's x
  int upward;  // sign of the label's top along the screen's y
};

// The look-at-camera rig's two steps: forward towards the camera with the world's up, then
// 180 degrees off the pitch read back as Euler angles.
Quat lookAtCamera(const Vec3& objectAt, const Vec3& cameraAt) {
  Vec3 e = eulerFromQuat(lookRotation(cameraAt - objectAt, kUp));
  e.x -= 180.f;
  return quatFromEuler(e);
}

Quat cameraLookingAt(const Vec3& cameraAt, const Vec3& target) { return lookRotation(target - cameraAt, kUp); }

const Vec3 kAt{1.f, 1.5f, 12.f};
const Vec3 kRunnerCamera{0.f, 7.f, -11.f};
const Vec3 kSideCamera{9.f, 3.f, 10.f};
const Vec3 kFarSideCamera{-6.f, 4.f, 25.f};
const Quat kRunnerView = quatFromEuler({24.f, 0.f, 0.f});
const Quat kBackView = quatFromEuler({24.f, 180.f, 0.f});

const Facing kFacings[] = {
    {"facing the camera, whatever the object's rotation", true, quatFromEuler({10.f, 70.f, 30.f}), kRunnerView, 1, 1},
    {"facing a camera looking back", true, quatFromEuler({0.f, 0.f, 180.f}), kBackView, 1, 1},
    {"turned to the runner camera by the rig", false, lookAtCamera(kAt, kRunnerCamera),
     cameraLookingAt(kRunnerCamera, kAt), 1, 1},
    {"turned to a camera at the side by the rig", false, lookAtCamera(kAt, kSideCamera),
     cameraLookingAt(kSideCamera, kAt), 1, 1},
    {"turned to a camera ahead by the rig", false, lookAtCamera(kAt, kFarSideCamera),
     cameraLookingAt(kFarSideCamera, kAt), 1, 1},
    {"placed by hand for the runner camera", false, quatFromEuler({0.f, 0.f, 180.f}), kRunnerView, 1, 1},
    {"unturned object: upside down for the runner camera", false, Quat{1.f, 0.f, 0.f, 0.f}, kRunnerView, -1, -1},
    {"seen from the other side: mirrored", false, quatFromEuler({0.f, 0.f, 180.f}), kBackView, -1, 1},
};

void PrintTo(const Facing& f, std::ostream* os) { *os << f.what; }

class FacingTest : public ::testing::TestWithParam<Facing> {};

TEST_P(FacingTest, TheQuadReadsThisWayOnScreen) {
  const Facing& c = GetParam();
  const Vec3 camRight = c.camera * kRight, camUp = c.camera * kUp;
  const LabelAxes axes = labelAxes(c.faceCamera, c.object, camRight, camUp);
  // A label 2 wide and 1 tall: its corners as read, left to right and bottom to top.
  const auto q = labelCorners(kAt, {2.f, 1.f}, axes);
  const Vec3 along = q[1] - q[0], rise = q[3] - q[0];
  EXPECT_NEAR(glm::length(along), 2.f, 1e-4f);
  EXPECT_NEAR(glm::length(rise), 1.f, 1e-4f);
  EXPECT_NEAR(glm::length(q[2] - q[3] - along), 0.f, 1e-4f) << "top edge parallel to the bottom one";
  EXPECT_NEAR(glm::length((q[0] + q[2]) * 0.5f - kAt), 0.f, 1e-4f) << "centred on its position";
  // Readable means the text runs to the screen's right and stands upright: mostly, not just
  // by a sliver (the cameras of the table look at the label from well off its edge).
  EXPECT_GT(glm::dot(along, camRight) * static_cast<float>(c.across), 0.8f * 2.f);
  EXPECT_GT(glm::dot(rise, camUp) * static_cast<float>(c.upward), 0.8f);
}

INSTANTIATE_TEST_SUITE_P(Table, FacingTest, ::testing::ValuesIn(kFacings));

TEST_F(PresentationTest, AWorldImageGrowsAndShrinksWithItsObjectsWorldScale) {
  Result<> loaded = loadLevelText(R"({"objects": [
    {"name": "Gate", "scale": [2, 2, 2], "children": [
      {"name": "Icon", "scale": [0.5, 0.25, 9], "components": [{"type": "WorldImage", "sprite": "star", "size": [1.2, 0.8]}]}]},
    {"name": "Plain", "components": [{"type": "WorldImage", "sprite": "mine"}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  auto* icon = engine.find("Gate/Icon")->getComponent<WorldImage>();
  auto* plain = engine.find("Plain")->getComponent<WorldImage>();
  struct Case {
    const char* what;
    WorldImage* image;
    Vec3 localScale;
    Vec2 expected;
  };
  const Case cases[] = {
      {"default size at scale 1", plain, {1.f, 1.f, 1.f}, {1.f, 1.f}},
      {"own scale, depth ignored", plain, {0.35f, 0.7f, 40.f}, {0.35f, 0.7f}},
      {"parent's scale times its own", icon, {0.5f, 0.25f, 9.f}, {1.2f, 0.4f}},
      {"shrunk to nothing", icon, {0.f, 0.f, 0.f}, {0.f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.image->object()->setLocalScale(c.localScale);
    EXPECT_NEAR(c.image->worldSize().x, c.expected.x, 1e-5f);
    EXPECT_NEAR(c.image->worldSize().y, c.expected.y, 1e-5f);
  }
}

}  // namespace
}  // namespace bm::test
