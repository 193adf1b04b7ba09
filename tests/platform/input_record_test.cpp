// Recording input as a script: a recording read back gives every frame the input state, frame
// time, presses and restarts it was recorded with, bit for bit; and the script keys that
// recordings use refuse wrong values with file, place and reason.
#include "platform/input_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "scratch_file.h"

namespace bm::test {
namespace {

// Sends hand-made frames through an InputRecorder, writes its text to a file, loads that as an
// InputScript and applies it frame by frame to a new engine's input state. Each frame must come
// back with the same state, frame time, presses and restart, floats compared by their bits. Frames
// are numbered from 1 and replayed in order, because the state carries over from one to the next.
// A second test loads faulty scripts and checks how their error messages begin.
struct RecordedFrame {
  InputState in;
  float dt;
  std::vector<std::string> presses;
  bool restart = false;
};

// Comparing with == would take -0 for 0; their bits differ (0x80000000 and 0), so a lost sign
// shows.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// `want` decides which fields count, so the two arguments are not interchangeable.
void expectSameInput(const InputState& got, const InputState& want) {
  EXPECT_EQ(got.pointerHeld, want.pointerHeld);
  EXPECT_EQ(bits(got.pointerPosition.x), bits(want.pointerPosition.x));
  EXPECT_EQ(bits(got.pointerPosition.y), bits(want.pointerPosition.y));
  if (want.pointerPressed) {  // where it went down only counts when it went down
    EXPECT_EQ(bits(got.pointerDownPosition.x), bits(want.pointerDownPosition.x));
    EXPECT_EQ(bits(got.pointerDownPosition.y), bits(want.pointerDownPosition.y));
  }
  EXPECT_EQ(got.pointerPressed, want.pointerPressed);
  EXPECT_EQ(got.pointerReleased, want.pointerReleased);
  EXPECT_EQ(bits(got.mouseX), bits(want.mouseX));
  EXPECT_EQ(got.keyLeft, want.keyLeft);
  EXPECT_EQ(got.keyRight, want.keyRight);
  EXPECT_EQ(got.joystickScripted, want.joystickScripted);
  // Once the joystick is given back its old value means nothing: the last two frames still carry
  // -odd here, and a replay need not match it.
  if (want.joystickScripted) {
    EXPECT_EQ(bits(got.joystickValue), bits(want.joystickValue));
  }
  EXPECT_EQ(got.screenWidth, want.screenWidth);
  EXPECT_EQ(got.screenHeight, want.screenHeight);
}

// Frames as a window gives them, the awkward ones included: the pointer going down and up (or
// up and down, or three times) within one frame, floats that need all their digits, a movement
// of -0, a resize, a script's joystick taken and given back.
std::vector<RecordedFrame> awkwardFrames() {
  std::vector<RecordedFrame> frames;
  // One state runs through all the frames, so held buttons, positions, keys and screen size last
  // until a later frame changes them.
  InputState s;
  s.screenWidth = 720;
  s.screenHeight = 1280;
  auto add = [&](float dt, auto change, std::vector<std::string> presses = {}, bool restart = false) {
    // These three belong to a single frame. Without the reset, the press of frame 2 would show up
    // again in frame 3.
    s.pointerPressed = s.pointerReleased = false;
    s.mouseX = 0.f;
    change(s);
    frames.push_back({s, dt, std::move(presses), restart});
  };
  // Floats near 0.1 lie about 7.5e-9 apart, so `odd` is the one right after 0.1f. Written with six
  // digits it would read back as 0.1f and fail the comparison of bits; `tiny` differs from 1e-4f
  // in the same way.
  const float odd = 0.1f + 1e-8f, tiny = 1.0000001e-4f;
  add(1.f / 60.f, [](InputState&) {});
  add(0.0334f, [](InputState& i) {  // down
    i.pointerHeld = i.pointerPressed = true;
    i.pointerDownPosition = i.pointerPosition = {10.3f, 20.7f};
  });
  // The pointer moves 4.8 pixels while mouseX is about 0.1, so a movement worked out from the
  // positions would not match.
  add(0.0334f, [&](InputState& i) { i.pointerPosition = {15.1f, 20.7f}, i.mouseX = odd; });
  // Pressed and released together do not tell which came first; whether the pointer was held
  // before and after does. Here it is held on both sides, so it went up and then down.
  add(tiny, [](InputState& i) {  // up and down again
    i.pointerReleased = i.pointerPressed = true;
    i.pointerDownPosition = {40.f, 50.f};
    i.pointerPosition = {41.f, 52.f};
  });
  // Held before but not after, with both flags set, takes three steps.
  add(tiny, [](InputState& i) {  // up, down, up
    i.pointerReleased = i.pointerPressed = true;
    i.pointerHeld = false;
    i.pointerDownPosition = {55.f, 66.f};
    i.pointerPosition = {60.f, 70.f};
    i.mouseX = -0.f;
  });
  // The same two flags as two frames earlier, but the pointer is up before and after, so the order
  // is down, then up. The two press names must come back in this order.
  add(tiny,
      [](InputState& i) {  // down and up
        i.pointerReleased = i.pointerPressed = true;
        i.pointerDownPosition = {1.f, 2.f};
        i.pointerPosition = {3.f, 4.f};
      },
      {"CanvasController.Win", "Effect.Replay"});
  // Up before and held after. The frame time of 0 is the lowest a script accepts, and the 1 of the
  // next frames is the highest.
  add(0.f, [](InputState& i) {  // down, up, down
    i.pointerReleased = i.pointerPressed = i.pointerHeld = true;
    i.pointerDownPosition = {5.f, 6.f};
    i.pointerPosition = {7.f, 8.f};
  });
  // Joystick, key, resize, press and restart all fall in one frame, so none may push out another.
  add(
      1.f,
      [&](InputState& i) {
        i.joystickScripted = true;
        i.joystickValue = -odd;
        i.keyLeft = true;
        i.screenWidth = 601;
        i.screenHeight = 799;
      },
      {"CanvasController.Fail"}, true);
  add(1.f, [](InputState& i) {
    i.joystickScripted = false;
    i.keyLeft = false;
    i.keyRight = true;
    i.pointerHeld = false;
    i.pointerReleased = true;
  });
  // A restart without any press beside it.
  add(
      1.f, [](InputState&) {}, {}, true);
  return frames;
}

TEST(InputRecording, ReadsBackAsTheFramesItRecorded) {
  const std::vector<RecordedFrame> frames = awkwardFrames();
  InputState start;
  start.screenWidth = 720;
  start.screenHeight = 1280;
  // The recorder starts from the same 720 by 1280 as the first frame, so the first resize it meets
  // is the 601 by 799 of frame 8.
  InputRecorder recorder(start);
  for (size_t i = 0; i < frames.size(); ++i) {
    // Presses and restarts are noted before recordFrame, which closes the frame they belong to.
    for (const auto& p : frames[i].presses) recorder.notePress(p);
    if (frames[i].restart) recorder.noteRestart();
    recorder.recordFrame(i + 1, frames[i].in, frames[i].dt);
  }
  const std::string path = scratchFile("recording.json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the script loads it.
  std::ofstream(path) << recorder.text();

  InputScript script;
  Result<> loaded = script.load(path);
  ASSERT_TRUE(loaded) << loaded.message() << "\n" << recorder.text();
  EXPECT_EQ(script.frames(), static_cast<long long>(frames.size()));
  EXPECT_EQ(script.screen(), std::make_pair(720, 1280));
  // Input::state() reaches the current engine's input, so the engine must exist before the next
  // line.
  Engine engine;
  Input::state() = InputState{};
  // The starting size comes from the script itself, as a real replay would have it, not from the
  // frames.
  std::tie(Input::state().screenWidth, Input::state().screenHeight) = *script.screen();
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1) + " of\n" + recorder.text());
    std::vector<std::string> warnings;
    std::vector<const ScriptEvent*> applied;
    script.apply(i + 1, engine, &warnings, &applied);
    expectSameInput(Input::state(), frames[i].in);
    ASSERT_TRUE(script.dt());
    EXPECT_EQ(bits(*script.dt()), bits(frames[i].dt));
    std::vector<std::string> presses;
    bool restart = false;
    // One frame may apply several events, so presses are gathered in order and a single restart
    // among them is enough.
    for (const ScriptEvent* e : applied) {
      if (!e->press.empty()) presses.push_back(e->press);
      restart = restart || e->restart;
    }
    EXPECT_EQ(presses, frames[i].presses);
    EXPECT_EQ(restart, frames[i].restart);
    Input::endFrame();
  }
  Input::state() = InputState{};
}

TEST(InputRecording, TheKeysOfRecordingsRefuseWrongValues) {
  struct Case {
    const char* text;
    const char* message;  // from the place on
  };
  const Case cases[] = {
      {R"({"events": [{"frame": 1, "dt": -0.001}]})",
       "/events/0/dt: expected a frame time in seconds from 0 to 1, got the number -0.001"},
      {R"({"events": [{"frame": 1, "dt": "fast"}]})",
       "/events/0/dt: expected a frame time in seconds from 0 to 1, got the string \"fast\""},
      {R"({"events": [{"frame": 1, "screen": [0, 960]}]})",
       "/events/0/screen: expected [width, height] in pixels, each a whole number from 1 to 65535"},
      {R"({"events": [{"frame": 1, "screen": [540.5, 960]}]})", "/events/0/screen: expected [width, height]"},
      {R"({"events": [{"frame": 1, "restart": false}]})",
       "/events/0/restart: expected true (restart the level now playing), got a boolean"},
      {R"({"frames": -1, "events": []})", "/frames: expected a frame count from 0 to 100000000"},
      {R"({"screen": [540], "events": []})", "/screen: expected [width, height]"},
      {R"({"speed": 2, "events": []})", "/speed: unknown key \"speed\" (a script has events, frames, screen)"},
  };
  for (const Case& c : cases) {
    const std::string path = scratchFile("script.json");
    std::ofstream(path) << c.text;
    InputScript script;
    const std::string message = script.load(path).message();
    // rfind from position 0 gives 0 only when the message starts with this text, so a row may stop
    // early, as "expected [width, height]" does. A script that loads has no such message and fails
    // here.
    EXPECT_EQ(message.rfind(path + ": " + std::string(c.message), 0), 0u) << c.text << "\n" << message;
  }
}

}  // namespace
}  // namespace bm::test
