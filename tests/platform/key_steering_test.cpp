// The left/right keys steer like a finger on the floating joystick: the "Horizontal" axis moves
// out to full over Input::kKeyRampSeconds and back to 0 over Input::kKeyReleaseSeconds, on the frame loop's
// unscaled time.
#include "platform/input.h"
#include "test_support.h"

namespace bm::test {
namespace {

// 1/64 s frames: exact in binary, and neither the ramp (19.2 frames) nor the release (5.12) is
// a whole number of them, so no count hangs on the last bit of a sum.
constexpr float kDt = 1.f / 64.f;

class KeySteeringTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Input::state() = InputState{};
  }
  void TearDown() override { Input::state() = InputState{}; }
  void keys(bool left, bool right) {
    Input::state().keyLeft = left;
    Input::state().keyRight = right;
  }
  /// Frames run until the axis stands on `goal` (at most 200).
  int framesTo(float goal) {
    int n = 0;
    while (Input::axis("Horizontal") != goal && n < 200) {
      engine.frame(kDt);
      Input::endFrame();
      ++n;
    }
    return n;
  }
};

TEST_F(KeySteeringTest, RampsOutLikeAFingerAndComesBackQuickly) {
  struct Case {
    const char* name;
    bool leftBefore, rightBefore;  // held from rest until the axis stands on `start`
    float start;
    bool left, right;  // then held until it stands on `goal`
    float goal;
    int frames;
    float timeScale = 1.f;
  };
  const Case cases[] = {
      {"right from rest to full", false, false, 0.f, false, true, 1.f, 20},
      {"left from rest to full", false, false, 0.f, true, false, -1.f, 20},
      {"let go from full", false, true, 1.f, false, false, 0.f, 6},
      {"both keys from full left", true, false, -1.f, true, true, 0.f, 6},
      {"both keys from rest stay at rest", false, false, 0.f, true, true, 0.f, 0},
      {"reversal: back at the release's pace, out at the ramp's", false, true, 1.f, true, false, -1.f, 6 + 20},
      {"slow motion does not slow the keys", false, false, 0.f, false, true, 1.f, 20, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input::state() = InputState{};
    engine.time().timeScale = c.timeScale;
    keys(c.leftBefore, c.rightBefore);
    framesTo(c.start);
    ASSERT_EQ(Input::axis("Horizontal"), c.start);
    keys(c.left, c.right);
    EXPECT_EQ(framesTo(c.goal), c.frames);
  }
}

TEST_F(KeySteeringTest, ALetGoHalfWayComesBackInProportion) {
  keys(false, true);
  for (int i = 0; i < 10; ++i) engine.frame(kDt);
  const float half = Input::axis("Horizontal");
  EXPECT_NEAR(half, 10.f * kDt / Input::kKeyRampSeconds, 1e-5f) << "the key moves the axis in its first frame";
  keys(false, false);
  EXPECT_EQ(framesTo(0.f), 3) << "0.52 of full at 0.195 a frame";
}

TEST_F(KeySteeringTest, TheJoystickTakesTheKeysValueAndAScriptedValueBeatsIt) {
  FloatingJoystick* stick = engine.createObject("Joystick")->addComponent<FloatingJoystick>();
  keys(true, false);
  engine.frame(kDt);
  EXPECT_EQ(stick->Horizontal(), Input::axis("Horizontal"));
  EXPECT_GT(stick->Horizontal(), -0.1f) << "one frame of a key is a nudge, not a full turn";
  Input::state().joystickScripted = true;
  Input::state().joystickValue = 0.5f;
  EXPECT_EQ(stick->Horizontal(), 0.5f);
  Input::state().joystickScripted = false;
  keys(false, false);
  framesTo(0.f);
  Input::state().pointerHeld = true;
  Input::state().pointerDownPosition = {100.f, 500.f};
  Input::state().pointerPosition = {145.f, 500.f};
  EXPECT_EQ(stick->Horizontal(), 0.5f) << "the keys at rest leave the joystick to the finger (45 of 90 px)";
}

}  // namespace
}  // namespace bm::test
