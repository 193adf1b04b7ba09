#include "platform/input_script.h"

#include <algorithm>

#include "platform/builtins.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/level_loader.h"

namespace bm {

bool InputScript::load(const std::string& path, std::string* error) {
  json root;
  if (!readJsonFile(path, root, error)) return false;
  std::string ptr = "/";
  auto fail = [&](const std::string& reason) {
    if (error) *error = path + ": " + ptr + ": " + reason;
    return false;
  };
  if (!root.is_object() || !root.contains("events") || !root["events"].is_array())
    return fail("expected {\"events\": [...]}");
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "events") {
      ptr = "/" + it.key();
      return fail("unknown key \"" + it.key() + "\" (a script has events)");
    }
  const json& ev = root["events"];
  std::vector<ScriptEvent> events;
  for (size_t i = 0; i < ev.size(); ++i) {
    std::string base = "/events/" + std::to_string(i);
    ptr = base;
    const json& e = ev[i];
    if (!e.is_object()) return fail("expected an event object, got " + jsonTypeName(e));
    ScriptEvent out;
    out.where = base;
    if (!e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<long long>() < 1)
      return fail("an event needs a \"frame\": a whole number from 1");
    out.frame = e["frame"].get<uint64_t>();
    for (auto f = e.begin(); f != e.end(); ++f) {
      const std::string& k = f.key();
      const json& v = f.value();
      ptr = base + "/" + k;
      if (k == "frame") continue;
      if (k == "joystick") {
        if (v.is_null()) {
          out.joystickRelease = true;
        } else if (v.is_number() && v.get<float>() >= -1.f && v.get<float>() <= 1.f) {
          out.joystick = v.get<float>();
        } else {
          return fail("expected a number from -1 to 1 or null, got " + jsonTypeName(v));
        }
      } else if (k == "pointerHeld" || k == "left" || k == "right") {
        if (!v.is_boolean()) return fail("expected true or false, got " + jsonTypeName(v));
        (k == "pointerHeld" ? out.pointerHeld : k == "left" ? out.keyLeft : out.keyRight) = v.get<bool>();
      } else if (k == "pointer") {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
          return fail("expected [x, y] in window pixels, got " + jsonTypeName(v));
        out.pointer = Vec2{v[0].get<float>(), v[1].get<float>()};
      } else if (k == "mouseX") {
        if (!v.is_number()) return fail("expected a number, got " + jsonTypeName(v));
        out.mouseX = v.get<float>();
      } else if (k == "press") {
        if (!v.is_string() || v.get<std::string>().find('.') == std::string::npos)
          return fail("expected the operation of a button, \"Type.Operation\", got " + jsonTypeName(v));
        out.press = v.get<std::string>();
      } else {
        return fail("unknown key \"" + k + "\" (an event has frame, joystick, pointerHeld, pointer, mouseX, left, right, press)");
      }
    }
    events.push_back(std::move(out));
  }
  std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  events_ = std::move(events);
  next_ = 0;
  return true;
}

bool pressButton(Engine& engine, const std::string& operation) {
  UiButton* found = nullptr;
  engine.forEachObject([&](SceneObject& o) {
    if (found || !o.activeInHierarchy()) return;
    if (auto* b = o.getComponent<UiButton>(); b && b->enabled() && b->interactable && b->operation == operation) found = b;
  });
  return found && found->Click();
}

void InputScript::apply(uint64_t frame, Engine& engine, std::vector<std::string>* warnings) {
  InputState& in = Input::state();
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const ScriptEvent& e = events_[next_++];
    if (e.frame < frame) continue;
    if (e.joystick) {
      in.joystickScripted = true;
      in.joystickValue = *e.joystick;
    }
    if (e.joystickRelease) in.joystickScripted = false;
    if (e.pointer) in.pointerPosition = *e.pointer;
    if (e.pointerHeld) {
      if (*e.pointerHeld && !in.pointerHeld) {
        in.pointerPressed = true;
        in.pointerDownPosition = in.pointerPosition;
      }
      if (!*e.pointerHeld && in.pointerHeld) in.pointerReleased = true;
      in.pointerHeld = *e.pointerHeld;
    }
    if (e.mouseX) mouseX_ = *e.mouseX;
    if (e.keyLeft) in.keyLeft = *e.keyLeft;
    if (e.keyRight) in.keyRight = *e.keyRight;
    if (!e.press.empty() && !pressButton(engine, e.press) && warnings)
      warnings->push_back(e.where + ": frame " + std::to_string(frame) + ": no active button is bound to " + e.press);
  }
  // The movement axis holds its scripted value until the script changes it.
  if (mouseX_) in.mouseX = *mouseX_;
}

}  // namespace bm
