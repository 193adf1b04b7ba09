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

namespace bm {

class Session {
 public:
  explicit Session(Options options);
  ~Session();
  /// Loads the project and the first level; false with a message naming file, place, reason.
  bool start(std::string* error);
  /// Runs one frame of `dt` seconds; false once the game failed at run time (message in error).
  bool frame(float dt, std::string* error);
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
  std::vector<std::string> warnings_;
  long long framesRun_ = 0;
};

std::string defaultContentDir();

}  // namespace bm
