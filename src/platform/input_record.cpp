#include "platform/input_record.h"

#include <bit>

namespace bm {

namespace {
using ojson = nlohmann::ordered_json;

bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool same(const Vec2& a, const Vec2& b) { return same(a.x, b.x) && same(a.y, b.y); }
// A float is written as the double it converts to exactly, which the writer spells with the
// fewest digits that read back as that double: reading it and narrowing it again gives the
// same float, bit for bit.
ojson number(float f) { return static_cast<double>(f); }
ojson point(const Vec2& p) { return ojson::array({number(p.x), number(p.y)}); }
}  // namespace

InputRecorder::InputRecorder(const InputState& start) : startScreen_{start.screenWidth, start.screenHeight} {
  // What a replay starts from: nothing held, no movement, no scripted joystick, the screen.
  last_.screenWidth = start.screenWidth;
  last_.screenHeight = start.screenHeight;
}

void InputRecorder::noteApplied(const std::vector<const ScriptEvent*>& applied) {
  for (const ScriptEvent* e : applied) {
    if (!e->press.empty()) notePress(e->press);
    if (e->restart) noteRestart();
  }
}

ojson& InputRecorder::event(uint64_t frame) {
  events_.push_back(ojson{{"frame", frame}});
  return events_.back();
}

void InputRecorder::recordFrame(uint64_t frame, const InputState& in, float dt) {
  ++frames_;
  const size_t first = events_.size();
  ojson& head = event(frame);  // what does not depend on order within the frame
  if (!dt_ || !same(*dt_, dt)) head["dt"] = number(dt);
  dt_ = dt;
  if (in.screenWidth != last_.screenWidth || in.screenHeight != last_.screenHeight)
    head["screen"] = {in.screenWidth, in.screenHeight};
  if (restart_) head["restart"] = true;
  if (in.joystickScripted && (!last_.joystickScripted || !same(in.joystickValue, last_.joystickValue)))
    head["joystick"] = number(in.joystickValue);
  else if (!in.joystickScripted && last_.joystickScripted)
    head["joystick"] = nullptr;
  if (in.keyLeft != last_.keyLeft) head["left"] = in.keyLeft;
  if (in.keyRight != last_.keyRight) head["right"] = in.keyRight;
  if (!same(in.mouseX, last_.mouseX)) head["mouseX"] = number(in.mouseX);  // the script holds it
  // Each press is applied last in its event; the clicks come before the pointer's changes,
  // which no button reads.
  for (size_t i = 0; i < actions_.size(); ++i) (i == 0 ? events_[first] : event(frame))["press"] = actions_[i];

  // The pointer: the shortest run of downs and ups from the held state before to the one now
  // that went down (pressed) and up (released) as this frame saw, the last down where the
  // pointer went down; then where it is now.
  std::string steps;
  const bool held = last_.pointerHeld;
  if (!held) {
    if (in.pointerPressed) steps += 'D';
    if (in.pointerReleased) steps += 'U';
    if (in.pointerReleased && in.pointerHeld) steps += 'D';
  } else {
    if (in.pointerReleased) steps += 'U';
    if (in.pointerPressed) steps += 'D';
    if (in.pointerReleased && in.pointerPressed && !in.pointerHeld) steps += 'U';
  }
  if (((steps.size() % 2 == 1) != held) != in.pointerHeld) steps += in.pointerHeld ? 'D' : 'U';
  Vec2 at = last_.pointerPosition;
  for (char s : steps) {
    ojson& e =
        events_.back().contains("pointerHeld") || events_.back().contains("pointer") ? event(frame) : events_.back();
    if (s == 'D') {
      e["pointer"] = point(in.pointerDownPosition);
      at = in.pointerDownPosition;
    }
    e["pointerHeld"] = s == 'D';
  }
  if (!same(at, in.pointerPosition))
    (events_.back().contains("pointerHeld") ? event(frame) : events_.back())["pointer"] = point(in.pointerPosition);

  if (events_[first].size() == 1 && events_.size() == first + 1) events_.pop_back();  // nothing changed
  last_ = in;
  actions_.clear();
  restart_ = false;
}

std::string InputRecorder::text() const {
  std::string s = "{\n  \"screen\": [" + std::to_string(startScreen_.first) + ", " +
                  std::to_string(startScreen_.second) + "],\n  \"frames\": " + std::to_string(frames_) +
                  ",\n  \"events\": [";
  for (size_t i = 0; i < events_.size(); ++i) s += (i ? ",\n    " : "\n    ") + events_[i].dump();
  return s + "\n  ]\n}\n";
}

}  // namespace bm
