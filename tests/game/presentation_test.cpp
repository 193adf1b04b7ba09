// Screen fit, labels turned to the camera and the fading title, on the real frame loop; and what
// the game's levels show with them.
#include "army_fixture.h"
#include "platform/billboard.h"
#include "platform/renderers.h"
#include "platform/ui.h"
#include "presentation/camera_rigs.h"
#include "presentation/fading_text.h"
#include "presentation/screen_fit.h"

namespace bm::test {
namespace {

class ScreenFitTest : public ArmyTest {
 protected:
  void loadAt(int width, int height) {
    Input::state().screenWidth = width;
    Input::state().screenHeight = height;
    loadGameFile("screen_fit.json");
  }
  /// The level without a camera: the template's camera replaced by an object with a FovManager.
  void loadWithoutCamera() {
    loadGameFile("screen_fit.json", [](nlohmann::json& level) {
      level["objects"][0] = {{"name", "Screen"}, {"components", {{{"type", "FovManager"}}}}};
    });
  }
  Camera& camera() { return *engine.find("Main Camera")->getComponent<Camera>(); }
};

struct ScreenCase {
  int width, height;
  float fieldOfView;
  const char* why;
};

const ScreenCase kScreens[] = {
    {1080, 2400, 75.f, "0.45"},
    {49, 100, 70.f, "0.49f is 0.49000001: above 0.49 once widened"},
    {1080, 2160, 70.f, "0.5"},
    {51, 100, 70.f, "0.51f is 0.50999999: still at most 0.51"},
    {540, 960, 60.f, "0.5625, the game's own window"},
    {7, 10, 60.f, "0.7f is 0.69999999: below 0.7"},
    {1536, 2048, 55.f, "0.75"},
    {960, 540, 55.f, "landscape"},
};

TEST_F(ScreenFitTest, TheFieldOfViewFollowsTheScreensShapeAsAFloatRatio) {
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ": " << s.why);
    loadAt(s.width, s.height);
    auto* fit = engine.find("Main Camera")->getComponent<FovManager>();
    EXPECT_EQ(FovManager::instance.get(), fit);
    EXPECT_EQ(fit->aspectRatio, static_cast<float>(s.width) / static_cast<float>(s.height));
    EXPECT_EQ(camera().fieldOfView, 60.f) << "the template's view until the first frame";
    run(1);
    EXPECT_EQ(camera().fieldOfView, s.fieldOfView);
    // A later change of the screen leaves the view alone.
    Input::state().screenWidth = 2000;
    Input::state().screenHeight = 500;
    run(3);
    EXPECT_EQ(camera().fieldOfView, s.fieldOfView);
  }
}

TEST_F(ScreenFitTest, WithoutACameraNothingChanges) {
  Input::state().screenWidth = 960;
  Input::state().screenHeight = 540;
  loadWithoutCamera();
  SceneObject* sign = engine.find("Sign");
  const Quat placed = sign->rotation();
  run(3);
  EXPECT_EQ(sign->rotation(), placed) << "LookAtCamera leaves its object alone";
  auto* fit = engine.find("Screen")->getComponent<FovManager>();
  fit->SetSize();  // and SetSize, called again, finds nothing to set
  EXPECT_FLOAT_EQ(fit->aspectRatio, 960.f / 540.f);
}

// The chase rig of the camera template (distance 19, height 12.5) comes closer as the view widens,
// so that the view at the army is as wide as on the 540 x 960 window at 60 degrees, whose half
// width one unit ahead is tan(30) * 0.5625 = 0.324760.
TEST_F(ScreenFitTest, TheChaseRigComesCloserOnWideScreensAfterTheFieldOfViewIsSet) {
  struct Case {
    int width, height;
    float scale;
    const char* working;
  };
  const Case cases[] = {
      {540, 960, 1.f, "the reference itself"},
      {1080, 2400, 0.940522f, "75 degrees: tan(37.5) * 0.45 = 0.345297"},
      {1536, 2048, 0.831810f, "55 degrees: tan(27.5) * 0.75 = 0.390425"},
      {960, 540, 0.65f, "55 degrees: tan(27.5) * 16/9 = 0.925453 gives 0.351, held at minScale 0.65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    loadAt(c.width, c.height);
    SceneObject* cam = engine.find("Main Camera");
    run(1);
    auto* rig = cam->getComponent<CameraMovement>();
    EXPECT_NEAR(cam->getComponent<ChaseCameraFit>()->scale, c.scale, 1e-5f);
    EXPECT_NEAR(rig->distance, 19.f * c.scale, 1e-4f);
    EXPECT_NEAR(rig->height, 12.5f * c.scale, 1e-4f);
    // The first frame already frames the runner (at z 15) from the scaled place.
    EXPECT_NEAR(cam->position().z, 15.f - 19.f * c.scale, 1e-3f);
    EXPECT_NEAR(cam->position().y, 12.5f * c.scale, 1e-3f);
  }
}

TEST_F(ScreenFitTest, ALabelTurnedToTheCameraFacesAwayFromItUpsideDownAndReads) {
  loadAt(540, 960);
  SceneObject* sign = engine.find("Sign");
  SceneObject* cam = engine.find("Main Camera");
  // The camera at three places around the sign; the sign turns anew every frame.
  const Vec3 places[] = {{0.f, 12.5f, -4.f}, {9.f, 3.f, 10.f}, {-6.f, 4.f, 25.f}};
  for (const Vec3& p : places) {
    SCOPED_TRACE(testing::Message() << "camera at " << p.x << ", " << p.y << ", " << p.z);
    cam->getComponent<CameraMovement>()->setEnabled(false);
    cam->setPositionAndRotation(p, lookRotation(sign->position() - p, kUp));
    run(1);
    const Vec3 towards = glm::normalize(cam->position() - sign->position());
    EXPECT_NEAR(glm::dot(sign->forward(), towards), -1.f, 1e-4f) << "forward points away from the camera";
    EXPECT_LT(sign->up().y, 0.f) << "up points down";
    EXPECT_NEAR(sign->right().y, 0.f, 1e-4f);
    // Its label, lying in the sign's rotation, runs to the screen's right and stands upright.
    const LabelAxes axes = labelAxes(false, engine.find("Sign/Text")->rotation(), cam->right(), cam->up());
    EXPECT_GT(glm::dot(axes.right, cam->right()), 0.99f);
    EXPECT_GT(glm::dot(axes.up, cam->up()), 0.9f);
  }
}

class FadingTextTest : public ArmyTest {
 protected:
  FadingText& fade() { return *engine.find("Canvas/Title")->getComponent<FadingText>(); }
  Vec2 position() { return engine.find("Canvas/Title")->getComponent<UiRect>()->anchoredPosition; }
  Vec4 colour() { return engine.find("Canvas/Title")->getComponent<UiText>()->color; }
  void expectShows(const Vec2& at, float alpha) {
    EXPECT_NEAR(position().x, at.x, 1e-4f);
    EXPECT_NEAR(position().y, at.y, 1e-4f);
    EXPECT_NEAR(colour().w, alpha, 1e-4f);
    EXPECT_NEAR(colour().x, 1.f, 1e-6f) << "only the alpha changes";
    EXPECT_NEAR(colour().y, 0.5f, 1e-6f);
    EXPECT_NEAR(colour().z, 0.25f, 1e-6f);
  }
  void loadWith(const nlohmann::json& fields) {
    loadGameFile("screen_fit.json",
                 [&](nlohmann::json& level) { level["objects"][3]["children"][0]["components"][2].update(fields); });
  }
};

// The title rests at (10, 20) with alpha 0.2 and slides by (0, -40) over 0.5 s to full opacity.
// It starts as the level loads, when no frame has run (frame time 0): that first step and the
// one at the end of frame 1 both show elapsed 0; the end of frame k shows elapsed (k - 1) / 60.
TEST_F(FadingTextTest, EnablingSlidesAndFadesTheLabelInOnce) {
  loadWith(nlohmann::json::object());
  EXPECT_TRUE(fade().isAnimationRunning);
  expectShows({10.f, 20.f}, 0.2f);
  run(16);  // elapsed 15 / 60 = 0.25: half way
  expectShows({10.f, 0.f}, 0.6f);
  run(30);
  expectShows({10.f, -20.f}, 1.f);
  EXPECT_TRUE(fade().isAnimationRunning) << "shown, not stopped";
  EXPECT_EQ(fade().runningRoutineCount(), 0u);
  run(60);
  expectShows({10.f, -20.f}, 1.f);  // once: it does not repeat
}

TEST_F(FadingTextTest, DisablingHalfwayPutsTheLabelBackAndEnablingReplaysIt) {
  loadWith(nlohmann::json::object());
  run(16);
  fade().setEnabled(false);
  expectShows({10.f, 20.f}, 0.2f);
  EXPECT_FALSE(fade().isAnimationRunning);
  EXPECT_EQ(fade().runningRoutineCount(), 0u);
  run(10);
  expectShows({10.f, 20.f}, 0.2f);
  // From the rest position again. Between frames, the first step adds the last frame's 1/60,
  // and the end of each later frame k shows elapsed k / 60.
  fade().setEnabled(true);
  expectShows({10.f, 20.f}, 0.2f);
  run(15);
  expectShows({10.f, 0.f}, 0.6f);
  // Deactivating the label's object does the same.
  engine.find("Canvas/Title")->setActive(false);
  expectShows({10.f, 20.f}, 0.2f);
}

TEST_F(FadingTextTest, NoTimeToSlideJumpsToTheEndInTheFirstStep) {
  for (float seconds : {0.f, -1.f}) {
    SCOPED_TRACE(seconds);
    loadWith({{"seconds", seconds}});
    expectShows({10.f, -20.f}, 1.f);
    EXPECT_EQ(fade().runningRoutineCount(), 0u);
  }
}

TEST_F(FadingTextTest, StoppingWhatWasNeverStartedChangesNothing) {
  loadWith({{"startOnEnable", false}});
  expectShows({10.f, 20.f}, 0.2f);
  engine.find("Canvas/Title")->getComponent<UiRect>()->anchoredPosition = {99.f, 99.f};
  ASSERT_TRUE(fade().invoke("StopButtonAnimation"));
  expectShows({99.f, 99.f}, 0.2f);
  run(30);
  expectShows({99.f, 99.f}, 0.2f);
}

TEST_F(FadingTextTest, ASecondStartSlidesFromWhereTheLabelIsAndBothEndTogether) {
  loadWith({{"startOnEnable", false}});
  ASSERT_TRUE(fade().invoke("StartButtonAnimation"));
  run(16);
  expectShows({10.f, 0.f}, 0.6f);
  ASSERT_TRUE(fade().invoke("StartButtonAnimation"));
  EXPECT_EQ(fade().runningRoutineCount(), 4u) << "two ButtonAnimation routines, each awaiting its MovePosition";
  run(40);
  expectShows({10.f, -20.f}, 1.f);
  EXPECT_EQ(fade().runningRoutineCount(), 0u);
  ASSERT_TRUE(fade().invoke("StopButtonAnimation"));
  expectShows({10.f, 20.f}, 0.2f);
}

TEST_F(ArmyTest, AFadingTextNeedsItsLabelOnItsOwnObject) {
  const std::string path = scratchFile("bare_fade.json");
  std::ofstream(path)
      << R"({"objects": [{"name": "Bare", "components": [{"type": "UiRect"}, {"type": "FadingText"}]}]})";
  Result<> loaded = engine.loadLevelFile(path);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.message().find("FadingText on \"Bare\": needs a UiText"), std::string::npos) << loaded.message();
}

// Every level of the list: a chase rig on the army's track-following root (not on its steered
// "Leader", so steering does not sway the view), the screen fit, the count turned to the
// camera, and the title fading in.
TEST_F(ArmyTest, EveryLevelFramesTheArmyWithTheRigsAndFadesItsTitleIn) {
  for (size_t i = 0; i < engine.project().levels.size(); ++i) {
    SCOPED_TRACE(engine.project().levels[i]);
    loadLevel(static_cast<int>(i));
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    auto* rig = cam->object()->getComponent<CameraMovement>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->target.get(), engine.find("Army"));
    EXPECT_NE(cam->object()->getComponent<FovManager>(), nullptr);
    EXPECT_NE(engine.find("Army/Leader/CountDisplay")->getComponent<LookAtCamera>(), nullptr);
    auto* title = engine.find("Canvas/Level Label")->getComponent<FadingText>();
    ASSERT_NE(title, nullptr);
    run(1);
    EXPECT_LT(title->text->color.w, 0.5f);
    run(60);
    EXPECT_EQ(title->text->color.w, 1.f);
    EXPECT_EQ(title->rectTransform->anchoredPosition, Vec2(0.f, -36.f));
  }
}

TEST_F(ArmyTest, SteeringDoesNotMoveTheCamera) {
  auto cameraAfter = [&](float steer) {
    loadLevel(0);
    holdJoystick(steer);
    run(90);
    return Camera::main()->object()->position();
  };
  const Vec3 straight = cameraAfter(0.f);
  const Vec3 steered = cameraAfter(1.f);
  EXPECT_GT(glm::length(engine.find("Army/Leader")->localPosition()), 1.f) << "the leader did move aside";
  EXPECT_EQ(steered, straight);
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// The title a level shows at its start names the level now loading, one after the other:
// by its place in the list however it was loaded, by its name alone when it is not in the list,
// and a nameless level outside the list keeps the label's own text.
TEST_F(ArmyTest, TheTitleNamesTheLevelWithItsNumberInTheList) {
  struct Case {
    std::function<void()> load;
    const char* title;
  };
  auto file = [&](const char* name, const std::string& text) {
    const std::string path = scratchFile(name);
    std::ofstream(path) << text;
    return [this, path] {
      Result<> loaded = engine.loadLevelFile(path);
      ASSERT_TRUE(loaded) << loaded.message();
    };
  };
  const Case cases[] = {
      {[&] { loadLevel(3); }, "Level 4: Gate run"},
      {file("trial.json", R"({"name": "Trial", "objects": [{"template": "canvas"}]})"), "Trial"},
      {[&] { loadLevel(0); }, "Level 1: Meadow march"},
      {[&] {
         Result<> loaded = engine.loadLevelFile(engine.project().resolve(engine.project().levels[5]));
         ASSERT_TRUE(loaded) << loaded.message();
       },
       "Level 6: Armour"},
      {file("nameless.json", R"({"objects": [{"template": "canvas"}]})"), "LEVEL"},
  };
  for (const Case& c : cases) {
    c.load();
    EXPECT_EQ(engine.find("Canvas/Level Label")->getComponent<UiText>()->text, c.title);
  }
}

}  // namespace
}  // namespace bm::test
