#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <tuple>

#include "game_components.h"
#include "platform/dump.h"
#include "platform/input.h"
#include "platform/install_paths.h"
#include "platform/output_file.h"
#include "platform/physics/physics.h"
#include "platform/services.h"

namespace bm {

Result<std::string> defaultContentDir() {
  if (const char* env = std::getenv("BOTMARCH_CONTENT"); env && *env) return std::string(env);
  // Installed (<prefix>/share/botmarch/content), else the source tree's beside a build folder.
  const std::vector<std::string> places = placesBesideExecutable("content", "content");
  if (auto found = firstExisting(places, "project.json")) return *found;
  std::string looked;
  for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
  return refusal("no content folder (one holding project.json) found; looked in " +
                 (looked.empty() ? std::string("no place (the executable's folder is unknown)") : looked) +
                 "; name one with --content DIR or the BOTMARCH_CONTENT environment variable");
}

struct Session::Systems {
  explicit Systems(Engine& e) : physics(e) {}
  PhysicsSystem physics;
};

Session::Session(Options options) : options_(std::move(options)) {}
Session::~Session() {
  if (engine_) engine_->unloadScene();  // colliders leave the physics world before it goes
  systems_.reset();
  engine_.reset();
}

Result<> Session::start() {
  registerAllComponents();
  engine_ = std::make_unique<Engine>();  // its input, random source and ads record start afresh
  Engine::Scope scope(*engine_);
  Input::state().screenWidth = options_.width;
  Input::state().screenHeight = options_.height;
  engine_->setRandomSeed(options_.seed);  // windowed and headless alike; every level load reseeds
  std::string content = options_.contentDir;
  if (content.empty()) {
    Result<std::string> found = defaultContentDir();
    if (!found) return found.error();
    content = *found;
  }
  if (Result<> r = loadProject(content + "/project.json", engine_->project()); !r) return r;
  systems_ = std::make_unique<Systems>(*engine_);  // after the project: it holds the layer matrix
  if (options_.autoplay) autopilot_ = std::make_unique<Autopilot>();
  if (!options_.inputScript.empty())
    if (Result<> r = script_.load(options_.inputScript); !r) return r;
  if (auto screen = script_.screen()) std::tie(Input::state().screenWidth, Input::state().screenHeight) = *screen;
  if (!options_.recordPath.empty()) recorder_ = std::make_unique<InputRecorder>(Input::state());
  lastDt_ = options_.dt;
  return options_.levelFile.empty() ? engine_->loadLevelNow(options_.level.value_or(0))
                                    : engine_->loadLevelFile(options_.levelFile);
}

void Session::notePress(const std::string& operation) {
  if (recorder_) recorder_->notePress(operation);
}

void Session::restart() {
  engine_->requestRestart();
  if (recorder_) recorder_->noteRestart();
}

void Session::frame(float dt) {
  Engine::Scope scope(*engine_);  // the autopilot, the script and the recorder reach this engine
  const uint64_t frame = engine_->time().frameCount + 1;
  if (autopilot_) autopilot_->steer(dt * engine_->time().timeScale);
  applied_.clear();
  script_.apply(frame, *engine_, &warnings_, &applied_);
  for (auto& w : warnings_)
    std::fprintf(stderr, "botmarch: input script %s: %s\n", printable(options_.inputScript).c_str(), w.c_str());
  warnings_.clear();
  lastDt_ = script_.dt().value_or(dt);
  if (recorder_) {
    recorder_->noteApplied(applied_);
    recorder_->recordFrame(frame, Input::state(), lastDt_);
  }
  engine_->frame(lastDt_);
  Input::endFrame();
  ++framesRun_;
  if (autopilot_) autopilot_->observe(framesRun_);
  // A level asked for during play that cannot be loaded leaves the old one running; it is
  // told once here and makes the run end with a failure status.
  if (Result<> loaded = engine_->takeLevelLoadError(); !loaded) {
    std::fprintf(stderr, "botmarch: %s\n", loaded.message().c_str());
    ++failedLevelLoads_;
  }
}

nlohmann::json Session::report() const {
  Engine::Scope scope(*engine_);  // the report's contributors read this engine's game
  nlohmann::json r;
  const TimeState& t = engine_->time();
  r["level"] = engine_->levelIndex();
  r["levelFile"] = printable(engine_->levelFile());  // a path from the command line may not be UTF-8
  r["frames"] = framesRun_;
  r["dt"] = lastDt_;
  r["simulatedSeconds"] = t.time;
  r["simulatedMsPerFrame"] = framesRun_ > 0 ? t.time * 1000.0 / static_cast<double>(framesRun_) : 0.0;
  r["timeScale"] = t.timeScale;
  size_t sceneObjects = 0;  // the scene only: stored templates are not part of it
  engine_->forEachObject([&](SceneObject&) { ++sceneObjects; });
  r["objects"] = sceneObjects;
  r["adsInitialized"] = AdsAnalytics::initialized();
  r["seed"] = engine_->randomSeed();
  const SoundCounts& sounds = engine_->sounds();
  r["sounds"] = {{"played", sounds.played}, {"stopped", sounds.stopped}, {"byClip", sounds.byClip}};
  Report::fill(r);
  if (autopilot_) {
    const Autopilot::Result& a = autopilot_->result();
    r["autoplay"] = {{"outcome", a.outcome},
                     {"robotsLeft", a.robotsLeft},
                     {"frame", a.frame > 0 ? nlohmann::json(a.frame) : nlohmann::json()}};
  }
  return r;
}

namespace {
Result<> writeJson(const std::string& path, const nlohmann::json& j) {
  std::string text;
  try {
    text = j.dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    // Only text that is not UTF-8 can get here, and every path is made printable first.
    return Error{path, "", std::string("cannot write the file (") + e.what() + ")"};
  }
  return writeOutputFile(path, text);
}
}  // namespace

Result<> Session::finish() {
  if (recorder_)
    if (Result<> written = writeOutputFile(options_.recordPath, recorder_->text()); !written) return written;
  if (!options_.reportPath.empty())
    if (Result<> written = writeJson(options_.reportPath, report()); !written) return written;
  if (!options_.dumpPath.empty()) return writeJson(options_.dumpPath, dumpScene(*engine_));
  return {};
}

}  // namespace bm
