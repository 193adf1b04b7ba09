/*
 * Turns an input script into a list of events in frame order and plays it into the engine's input
 * state, one frame per call. InputScript::load checks the whole document through readScript before
 * it touches a member, and the first mistake ends the reading with the place it was found.
 * InputScript::apply then moves a cursor forward through the list and never back, so frames have
 * to be asked for in rising order until the next load rewinds it. Screen, joystick, pointer and
 * keys go straight into the state, while the frame time and mouse movement are held in the script
 * object.
 */
#include "platform/input_script.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/json_file.h"
#include "platform/ui.h"

namespace bm {

namespace {
/// A screen size [width, height], each a whole number of pixels from 1.
Result<std::pair<int, int>> readScreen(const json& v, const std::string& ptr) {
  // Anything but a two-element list leaves both empty, so the one test below covers wrong shape,
  // wrong type and wrong range. It also bounds both values before they are narrowed to int.
  std::optional<long long> w, h;
  if (v.is_array() && v.size() == 2) w = asWholeNumber(v[0]), h = asWholeNumber(v[1]);
  if (!w || !h || *w < 1 || *h < 1 || *w > kMaxScreenSide || *h > kMaxScreenSide)
    return errorAt(ptr, "expected [width, height] in pixels, each a whole number from 1 to " +
                            std::to_string(kMaxScreenSide) + ", got " + jsonTypeName(v));
  return std::pair{static_cast<int>(*w), static_cast<int>(*h)};
}

struct ScriptData {
  std::vector<ScriptEvent> events;
  // Empty when the script gives none; 0 is an accepted count, so it could not stand for that.
  std::optional<long long> frames;
  std::optional<std::pair<int, int>> screen;
};

// `ptr` is moved to each value before it is checked, so an error names the innermost place: a bad
// joystick in the third event is reported at "/events/2/joystick".
Result<ScriptData> readScript(const json& root) {
  std::string ptr = "/";
  if (!root.is_object() || !root.contains("events") || !root["events"].is_array())
    return errorAt(ptr, "expected {\"events\": [...]}");
  ScriptData data;
  for (auto it = root.begin(); it != root.end(); ++it) {
    ptr = "/" + escapePointer(it.key());
    if (it.key() == "frames") {
      Result<long long> frames = wholeNumberAt(it.value(), 0, kMaxScriptFrames, ptr, "a frame count");
      if (!frames) return frames.error();
      data.frames = *frames;
    } else if (it.key() == "screen") {
      Result<std::pair<int, int>> screen = readScreen(it.value(), ptr);
      if (!screen) return screen.error();
      data.screen = *screen;
    } else if (it.key() != "events") {
      return errorAt(ptr, "unknown key \"" + it.key() + "\" (a script has events, frames, screen)");
    }
  }
  const json& ev = root["events"];
  std::vector<ScriptEvent>& events = data.events;
  for (size_t i = 0; i < ev.size(); ++i) {
    std::string base = "/events/" + std::to_string(i);
    ptr = base;
    const json& e = ev[i];
    if (!e.is_object()) return errorAt(ptr, "expected an event object, got " + jsonTypeName(e));
    ScriptEvent out;
    out.where = base;
    // The key is looked for first because operator[] on a const object must not be given a missing
    // key.
    std::optional<long long> frame = e.contains("frame") ? asWholeNumber(e["frame"]) : std::nullopt;
    if (!frame || *frame < 1) return errorAt(ptr, "an event needs a \"frame\": a whole number from 1");
    out.frame = static_cast<uint64_t>(*frame);
    // The file reader refuses repeated keys, so each field is set at most once. The order of the
    // keys within an event has no effect; apply uses its own.
    for (auto f = e.begin(); f != e.end(); ++f) {
      const std::string& k = f.key();
      const json& v = f.value();
      ptr = base + "/" + escapePointer(k);
      if (k == "frame") continue;
      if (k == "joystick") {
        if (v.is_null()) {
          // A flag of its own, since an empty `joystick` already means that the event does not
          // mention it.
          out.joystickRelease = true;
        } else if (std::optional<float> f = asFloat(v); f && *f >= -1.f && *f <= 1.f) {
          out.joystick = *f;
        } else {
          return errorAt(ptr, "expected a number from -1 to 1 or null, got " + jsonTypeName(v));
        }
      } else if (k == "pointerHeld" || k == "left" || k == "right") {
        if (!v.is_boolean()) return errorAt(ptr, "expected true or false, got " + jsonTypeName(v));
        (k == "pointerHeld" ? out.pointerHeld : k == "left" ? out.keyLeft : out.keyRight) = v.get<bool>();
      } else if (k == "pointer") {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
          return errorAt(ptr, "expected [x, y] in window pixels, got " + jsonTypeName(v));
        // Being a number is not enough: 1e300 is a valid double but does not fit a float, and
        // floatAt refuses it.
        Result<float> x = floatAt(v[0], ptr + "/0"), y = floatAt(v[1], ptr + "/1");
        if (!x) return x.error();
        if (!y) return y.error();
        out.pointer = Vec2{*x, *y};
      } else if (k == "mouseX") {
        Result<float> x = floatAt(v, ptr);
        if (!x) return x.error();
        out.mouseX = *x;
      } else if (k == "press") {
        if (!v.is_string() || v.get<std::string>().find('.') == std::string::npos)
          return errorAt(ptr, "expected the operation of a button, \"Type.Operation\", got " + jsonTypeName(v));
        out.press = v.get<std::string>();
      } else if (k == "restart") {
        if (v != true) return errorAt(ptr, "expected true (restart the level now playing), got " + jsonTypeName(v));
        out.restart = true;
      } else if (k == "dt") {
        std::optional<float> dt = asFloat(v);
        if (!dt || *dt < 0.f || *dt > 1.f)
          return errorAt(ptr, "expected a frame time in seconds from 0 to 1, got " + jsonTypeName(v));
        out.dt = *dt;
      } else if (k == "screen") {
        Result<std::pair<int, int>> screen = readScreen(v, ptr);
        if (!screen) return screen.error();
        out.screen = *screen;
      } else {
        return errorAt(ptr, "unknown key \"" + k +
                                "\" (an event has frame, joystick, pointerHeld, pointer, mouseX, left, right, press, "
                                "restart, dt, screen)");
      }
    }
    events.push_back(std::move(out));
  }
  // Stable, so events of one frame keep their file order: frames 5, 2, 5 become 2, then the first
  // 5, then the last. `where` was set before the sort and still gives the place in the file.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return data;
}
}  // namespace

Result<> InputScript::load(const std::string& path) {
  Result<json> root = readJsonFile(path);
  if (!root) return root.error();
  Result<ScriptData> data = readScript(*root);
  // Errors from readScript carry only a place, so the file is added here; those of readJsonFile
  // already name it.
  if (!data) return inFile(data.error(), path);
  events_ = std::move(data->events);
  frames_ = data->frames;
  screen_ = data->screen;
  next_ = 0;
  mouseX_.reset();
  dt_.reset();
  return {};
}

bool pressButton(Engine& engine, const std::string& operation) {
  UiButton* found = nullptr;
  // The walk goes on after a match, so the `found` test keeps the first one. The click waits until
  // the walk is over, because it runs game code.
  engine.forEachObject([&](SceneObject& o) {
    if (found || !o.activeInHierarchy()) return;
    if (auto* b = o.getComponent<UiButton>(); b && b->enabled() && b->interactable && b->operation == operation)
      found = b;
  });
  return found && found->Click();
}

// The pointers put in `applied` point into events_ and hold only until the next load.
void InputScript::apply(uint64_t frame, Engine& engine, std::vector<std::string>* warnings,
                        std::vector<const ScriptEvent*>* applied) {
  Engine::Scope scope(engine);  // presses run the engine's game code
  InputState& in = engine.input();
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const ScriptEvent& e = events_[next_++];
    // An event of a frame that was passed over is consumed without effect: if frame 4 is never
    // asked for, its event is dropped at frame 5, a lasting value such as `dt` included.
    if (e.frame < frame) continue;
    if (applied) applied->push_back(&e);
    if (e.dt) dt_ = *e.dt;
    if (e.screen) {
      in.screenWidth = e.screen->first;
      in.screenHeight = e.screen->second;
    }
    if (e.restart) engine.requestRestart();
    if (e.joystick) {
      in.joystickScripted = true;
      in.joystickValue = *e.joystick;
    }
    if (e.joystickRelease) in.joystickScripted = false;
    // Moved before the button is handled, so a press in the same event records the new position as
    // where the pointer went down.
    if (e.pointer) in.pointerPosition = *e.pointer;
    if (e.pointerHeld) {
      // Only a change of the held state counts as a press or release. The flags are set here and
      // never cleared, so a down and an up on one frame leave both true with the pointer not held.
      if (*e.pointerHeld && !in.pointerHeld) {
        in.pointerPressed = true;
        in.pointerDownPosition = in.pointerPosition;
      }
      if (!*e.pointerHeld && in.pointerHeld) in.pointerReleased = true;
      in.pointerHeld = *e.pointerHeld;
    }
    // Kept in a member because Input::endFrame zeroes the state's value; it is written again after
    // the loop on every call.
    if (e.mouseX) mouseX_ = *e.mouseX;
    if (e.keyLeft) in.keyLeft = *e.keyLeft;
    if (e.keyRight) in.keyRight = *e.keyRight;
    // The click comes last, after the event's pointer, keys and screen are in the state. It is
    // made before `warnings` is tested, so it happens without a list too.
    if (!e.press.empty() && !pressButton(engine, e.press) && warnings)
      warnings->push_back(e.where + ": frame " + std::to_string(frame) + ": no active button is bound to " + e.press);
  }
  // The movement axis holds its scripted value until the script changes it.
  if (mouseX_) in.mouseX = *mouseX_;
}

}  // namespace bm
