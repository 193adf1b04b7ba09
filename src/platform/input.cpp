#include "platform/input.h"

#include "platform/engine.h"

namespace bm {

InputState& Input::state() { return Engine::current().input(); }

float Input::axis(const std::string& name) {
  const InputState& s = state();
  if (name == "Mouse X") return s.mouseX;
  if (name == "Horizontal") return s.keyLeft == s.keyRight ? 0.f : (s.keyLeft ? -1.f : 1.f);
  return 0.f;
}

void Input::endFrame() {
  InputState& s = state();
  s.pointerPressed = false;
  s.pointerReleased = false;
  s.mouseX = 0.f;
}

}  // namespace bm
