#pragma once
// Input and screen state, filled by the window backend (or by an input script when headless)
// and read by game code.
#include <string>

#include "platform/math.h"

namespace bm {

struct InputState {
  bool pointerHeld = false;       // mouse button 0 or a finger down
  Vec2 pointerPosition{0.f};      // window pixels, origin top-left
  Vec2 pointerDownPosition{0.f};  // where the pointer last went down
  bool pointerPressed = false;    // went down this frame
  bool pointerReleased = false;   // went up this frame
  float mouseX = 0.f;             // the "Mouse X" axis: horizontal pointer movement this frame
  bool keyLeft = false;           // left arrow or A
  bool keyRight = false;          // right arrow or D
  float keyAxis = 0.f;            // the keys' "Horizontal" value, -1..1, moved by Input::advance
  bool joystickScripted = false;  // an input script sets the joystick directly
  float joystickValue = 0.f;
  int screenWidth = 540;  // pixels
  int screenHeight = 960;
};

/// The state is the current engine's (Engine::input).
namespace Input {
InputState& state();
/// Button 0: the pointer (mouse button or finger) is held.
inline bool pointerHeld() { return state().pointerHeld; }
/// Named axes: "Mouse X" (horizontal pointer movement) and "Horizontal" (keys, -1..1).
float axis(const std::string& name);
/// Seconds the "Horizontal" axis takes from 0 to full while one key is held, and from full back
/// to 0 once it is let go (or both keys are held). The keys steer like a finger on the joystick:
/// pushed out over a moment, let go at once.
inline constexpr float kKeyRampSeconds = 0.3f;
inline constexpr float kKeyReleaseSeconds = 0.08f;
/// Moves the keys' "Horizontal" value by one frame of `unscaledDt` seconds towards what the keys
/// held now ask for. The frame loop calls it at the start of every frame, before anything reads
/// input: the value depends on the keys and the frame times alone, so a script or a recording
/// with keys plays back the same.
void advance(float unscaledDt);
/// Clears the per-frame parts (pressed, released, movement) after a frame.
void endFrame();
}  // namespace Input

namespace Screen {
inline int width() { return Input::state().screenWidth; }
inline int height() { return Input::state().screenHeight; }
/// Width over height, each pixel count made a float before one float division.
inline float aspect() { return static_cast<float>(width()) / static_cast<float>(height()); }
}  // namespace Screen

}  // namespace bm
