#pragma once
// What the fuzz targets share: a scratch copy of the game's content for this process, and one
// headless run of the game (engine, project, physics) that starts from a clean process state
// and leaves nothing behind when it ends.
//
// libFuzzer calls a target millions of times in one process, so every call builds its own
// engine: the engine holds everything a run changes (input, sound requests, the ads stand-in's
// record, the layer table from the project, the random source, reseeded at every level load),
// so nothing of one input reaches the next.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game_components.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/physics.h"
#include "platform/services.h"

#ifndef BOTMARCH_CONTENT_DIR
#error "the fuzz targets need BOTMARCH_CONTENT_DIR, the game's content folder"
#endif

namespace bm::fuzz {

namespace fs = std::filesystem;

/// A copy of the game's content folder in a temporary folder of this process's own (parallel
/// fuzzing jobs each get one), made on first use and removed when the process exits normally.
/// Inputs are written into it as files, so that they are read by the game's real loaders, by
/// path, next to the real templates and models.
class ScratchContent {
 public:
  ScratchContent() : dir_(fs::temp_directory_path() / (kPrefix + std::to_string(::getpid()))) {
    removeLeftovers();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(BOTMARCH_CONTENT_DIR, dir_, fs::copy_options::recursive);
  }
  ~ScratchContent() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  static constexpr const char* kPrefix = "botmarch-fuzz-";
  // A process that crashed or was killed for a timeout leaves its folder behind; the folders of
  // processes that are gone are removed here.
  static void removeLeftovers() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(kPrefix, 0) != 0) continue;
      std::string digits = name.substr(std::string(kPrefix).size());
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      pid_t pid = static_cast<pid_t>(std::stol(digits));
      if (::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
  }
  fs::path dir_;
};

inline const fs::path& scratchContent() {
  static const ScratchContent content;
  return content.dir();
}

/// Writes `size` bytes into `relative` (a path inside the scratch content) and returns its path.
inline std::string writeScratch(const std::string& relative, const uint8_t* data, size_t size) {
  fs::path p = scratchContent() / relative;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p.string();
}

/// One headless run of the game on the scratch content, as the game's own session makes it.
class Run {
 public:
  Run() {
    registerAllComponents();               // once per process in effect: registration is idempotent
    engine_ = std::make_unique<Engine>();  // with input, sounds and ads record of its own
    engine_->setRandomSeed(1);
    Result<> project = loadProject((scratchContent() / "project.json").string(), engine_->project());
    if (!project) {
      // The game's own project file is not what is being fuzzed: it must load.
      std::fprintf(stderr, "fuzz: %s\n", project.message().c_str());
      std::abort();
    }
    physics_ = std::make_unique<PhysicsSystem>(*engine_);  // after the project: it holds the layer matrix
  }
  ~Run() {
    engine_->unloadScene();  // colliders leave the physics world before it goes
    physics_.reset();
    engine_.reset();
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Engine& engine() { return *engine_; }
  /// One frame as the headless game runs it (without a script).
  void frame(float dt = 1.f / 60.f) {
    engine_->frame(dt);
    Input::endFrame();
    (void)engine_->takeLevelLoadError();  // a level asked for during play may fail; it is data
  }

 private:
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PhysicsSystem> physics_;
};

}  // namespace bm::fuzz
