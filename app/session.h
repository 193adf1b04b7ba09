#pragma once
// One run of the game, windowed or headless: the engine, the project, the starting level, the
// input script, and the report and scene dump at the end.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/autopilot.h"
#include "options.h"
#include "platform/engine.h"
#include "platform/input_record.h"
#include "platform/input_script.h"

namespace bm {

class Session {
 public:
  explicit Session(Options options);
  ~Session();
  /// Loads the project and the first level, or the error (file, place, reason) that stops it.
  Result<> start();
  /// Runs one frame of `dt` seconds (or of the input script's "dt" once it sets one). A level requested during the
  /// frame that cannot be loaded is reported on stderr ("botmarch: file: place: reason") and the old level keeps
  /// running.
  void frame(float dt);
  /// A button bound to `operation` was clicked by the player for the coming frame (recorded).
  void notePress(const std::string& operation);
  /// Loads the level now playing again after the coming frame (recorded).
  void restart();
  /// How many frames the run plays: --frames, else the input script's "frames", else none.
  std::optional<long long> frameLimit() const { return options_.frames ? options_.frames : script_.frames(); }
  /// Levels requested during play that could not be loaded: a run with any ends with status 1.
  int failedLevelLoads() const { return failedLevelLoads_; }
  /// With --autoplay: whether the level the autopilot plays has been won or lost.
  bool autoplayEnded() const { return autopilot_ && autopilot_->levelEnded(); }
  /// Writes the report and the scene dump that the options ask for.
  Result<> finish();
  nlohmann::json report() const;

  Engine& engine() { return *engine_; }
  const Options& options() const { return options_; }

 private:
  Options options_;
  std::unique_ptr<Engine> engine_;
  struct Systems;
  std::unique_ptr<Systems> systems_;
  InputScript script_;
  std::unique_ptr<InputRecorder> recorder_;  // with --record
  float lastDt_ = 0.f;                       // the last frame's time, for the report
  std::unique_ptr<Autopilot> autopilot_;     // with --autoplay
  std::vector<std::string> warnings_;
  std::vector<const ScriptEvent*> applied_;  // the script's events of the frame
  long long framesRun_ = 0;
  int failedLevelLoads_ = 0;
};

/// The content folder a run uses without --content: BOTMARCH_CONTENT if set, else the one
/// installed beside the executable, else the source tree's beside its build folder; nullopt
/// and `error` naming the places looked in when there is none.
Result<std::string> defaultContentDir();

}  // namespace bm
