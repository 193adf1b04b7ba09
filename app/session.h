#pragma once
// One run of the game, windowed or headless: the engine, the project, the starting level, the
// input script, and the report and scene dump at the end.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "options.h"
#include "platform/engine.h"
#include "platform/input_script.h"
#include "autoplay/autopilot.h"

namespace bm {

class Session {
 public:
  explicit Session(Options options);
  ~Session();
  /// Loads the project and the first level; false with a message naming file, place, reason.
  bool start(std::string* error);
  /// Runs one frame of `dt` seconds. A level requested during the frame that cannot be loaded
  /// is reported on stderr ("botmarch: file: place: reason") and the old level keeps running.
  void frame(float dt);
  /// Levels requested during play that could not be loaded: a run with any ends with status 1.
  int failedLevelLoads() const { return failedLevelLoads_; }
  /// With --autoplay: whether the level the autopilot plays has been won or lost.
  bool autoplayEnded() const { return autopilot_ && autopilot_->levelEnded(); }
  /// Writes the report and the scene dump that the options ask for.
  bool finish(std::string* error);
  nlohmann::json report() const;

  Engine& engine() { return *engine_; }
  const Options& options() const { return options_; }

 private:
  Options options_;
  std::unique_ptr<Engine> engine_;
  struct Systems;
  std::unique_ptr<Systems> systems_;
  InputScript script_;
  std::unique_ptr<Autopilot> autopilot_;  // with --autoplay
  std::vector<std::string> warnings_;
  long long framesRun_ = 0;
  int failedLevelLoads_ = 0;
};

std::string defaultContentDir();

}  // namespace bm
