#pragma once
// Input scripts: input set over time, for headless runs, tests and reproducible windowed runs.
// See docs/input-script.md for the format.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json_file.h"
#include "platform/math.h"

namespace bm {

class Engine;

struct ScriptEvent {
  uint64_t frame = 0;
  std::optional<float> joystick;  // value in [-1, 1]
  bool joystickRelease = false;   // "joystick": null gives the joystick back to the pointer
  std::optional<bool> pointerHeld;
  std::optional<Vec2> pointer;  // window pixels
  std::optional<float> mouseX;
  std::optional<bool> keyLeft, keyRight;
  std::string press;                          // "Type.Operation" of a button to click
  bool restart = false;                       // loads the level now playing again
  std::optional<float> dt;                    // frame time from this frame on, seconds
  std::optional<std::pair<int, int>> screen;  // screen size from this frame on, pixels
  std::string where;                          // JSON pointer of the event, for messages
};

class InputScript {
 public:
  /// Reads a script; a wrong one leaves the script as it was and says file, place and reason.
  Result<> load(const std::string& path);
  /// Applies the events of `frame` (in file order) to the input state; clicks pressed buttons
  /// and asks for restarts. Warnings (a press that found no active button) go to `warnings`;
  /// the events applied, in order, to `applied` when given.
  void apply(uint64_t frame, Engine& engine, std::vector<std::string>* warnings,
             std::vector<const ScriptEvent*>* applied = nullptr);
  bool empty() const { return events_.empty(); }
  uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }
  /// The frame time the events applied so far set, if any did.
  std::optional<float> dt() const { return dt_; }
  /// The script's "frames": how many frames the run it holds ran.
  std::optional<long long> frames() const { return frames_; }
  /// The script's "screen": the screen size its run started with, before the first level.
  std::optional<std::pair<int, int>> screen() const { return screen_; }

 private:
  std::vector<ScriptEvent> events_;  // sorted by frame, stable
  size_t next_ = 0;
  std::optional<float> mouseX_;
  std::optional<float> dt_;
  std::optional<long long> frames_;
  std::optional<std::pair<int, int>> screen_;
};

/// Limits of a script's values, which a recording keeps within.
inline constexpr long long kMaxScriptFrames = 100'000'000;
inline constexpr int kMaxScreenSide = 65535;

/// Clicks the first active, interactable button bound to `operation`; false if there is none.
bool pressButton(Engine& engine, const std::string& operation);

}  // namespace bm
