#include "platform/input.h"

#include <algorithm>

#include "platform/engine.h"

namespace bm {

InputState& Input::state() { return Engine::current().input(); }

float Input::axis(const std::string& name) {
  const InputState& s = state();
  if (name == "Mouse X") return s.mouseX;
  if (name == "Horizontal") return s.keyAxis;
  return 0.f;
}

void Input::advance(float unscaledDt) {
  InputState& s = state();
  const float target = s.keyLeft == s.keyRight ? 0.f : (s.keyLeft ? -1.f : 1.f);
  // Out from the centre at the ramp's pace; back towards it, also on the way through to the
  // other side when the keys reverse, at the release's.
  const bool outward = target != 0.f && s.keyAxis * target >= 0.f;
  const float seconds = outward ? kKeyRampSeconds : kKeyReleaseSeconds;
  const float step = std::max(unscaledDt, 0.f) / seconds;
  s.keyAxis = moveTowards(s.keyAxis, outward ? target : 0.f, step);
}

void Input::endFrame() {
  InputState& s = state();
  s.pointerPressed = false;
  s.pointerReleased = false;
  s.mouseX = 0.f;
}

}  // namespace bm
