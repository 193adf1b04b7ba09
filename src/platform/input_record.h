#pragma once
// Recording a run's input as an input script (docs/input-script.md): what each frame was
// given, written so that playing the script back gives the same frames, bit for bit.
//
// A frame is recorded once its input is complete, just before the game reads it: the buttons
// pressed and restarts asked for since the frame before (from the window or from a script
// being played), the input state as the frame will see it, and the frame's time. Only what
// changed is written; the script keeps every value until it is changed, as a recording needs.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/input_script.h"

namespace bm {

class InputRecorder {
 public:
  /// A recording of a run whose screen is `start`'s when its first level is made; the rest
  /// of the input starts as a replay's does, untouched.
  explicit InputRecorder(const InputState& start);
  /// A button bound to `operation` was clicked for the coming frame.
  void notePress(const std::string& operation) { actions_.push_back(operation); }
  /// The level now playing is to be loaded again after the coming frame.
  void noteRestart() { restart_ = true; }
  /// Takes the presses and restarts of the script events applied for the coming frame.
  void noteApplied(const std::vector<const ScriptEvent*>& applied);
  /// Records frame `frame` (counted from 1): `in` as the frame will read it, run for `dt`.
  void recordFrame(uint64_t frame, const InputState& in, float dt);
  /// The recording as an input script, one event a line.
  std::string text() const;
  long long frames() const { return frames_; }

 private:
  nlohmann::ordered_json& event(uint64_t frame);
  std::vector<nlohmann::ordered_json> events_;
  std::vector<std::string> actions_;  // presses, in order
  bool restart_ = false;
  InputState last_;  // as the replay will hold it after the last recorded frame
  std::pair<int, int> startScreen_;
  std::optional<float> dt_;
  long long frames_ = 0;
};

}  // namespace bm
