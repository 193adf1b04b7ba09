#pragma once
// Small components and a fixture for the engine tests: every test drives the real frame loop.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/builtins.h"
#include "platform/engine.h"
#include "platform/level_loader.h"
#include "platform/renderers.h"
#include "platform/track.h"
#include "platform/ui.h"
#include "scratch_file.h"

namespace bm::test {

/// Records every engine call it gets, as "name:call".
inline std::vector<std::string>& callLog() {
  static std::vector<std::string> log;
  return log;
}

class Recorder : public Component {
 public:
  static constexpr const char* kTypeName = "Recorder";
  std::string label = "r";
  int updates = 0;
  void note(const char* what) { callLog().push_back(label + ":" + what); }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onStart() override { note("start"); }
  void onUpdate() override {
    ++updates;
    note("update");
  }
  void onLateUpdate() override { note("late"); }
  void Ping() { note("ping"); }
  static void describe(FieldList<Recorder>& f) {
    f.field("label", &Recorder::label).operation("Ping", &Recorder::Ping);
  }
};

/// Fields of every kind, for loading, cloning and dumping.
class Linker : public Component {
 public:
  static constexpr const char* kTypeName = "Linker";
  float speed = 5.f;
  int count = 0;
  bool flag = false;
  std::string title;
  Vec3 offset{0.f};
  EndOfPath rule = EndOfPath::Loop;
  LayerMask mask;
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  std::vector<Ref<SceneObject>> list;
  MaterialRef material;
  Ref<SceneObject> needed;
  Routine someCo;
  static void describe(FieldList<Linker>& f) {
    f.field("speed", &Linker::speed)
        .field("count", &Linker::count)
        .field("flag", &Linker::flag)
        .field("title", &Linker::title)
        .field("offset", &Linker::offset)
        .field("rule", &Linker::rule)
        .field("mask", &Linker::mask)
        .field("target", &Linker::target)
        .field("recorder", &Linker::recorder)
        .field("list", &Linker::list)
        .field("material", &Linker::material)
        .field("someCo", &Linker::someCo);
  }
};

/// Like Linker, with a reference the level must set.
class Needy : public Component {
 public:
  static constexpr const char* kTypeName = "Needy";
  Ref<SceneObject> needed;
  static void describe(FieldList<Needy>& f) { f.field("needed", &Needy::needed, kRequired); }
};

/// Names a template, as an army names the robot it clones.
class Spawner : public Component {
 public:
  static constexpr const char* kTypeName = "Spawner";
  Template spawn;
  static void describe(FieldList<Spawner>& f) { f.field("spawn", &Spawner::spawn); }
};

inline void registerTestComponents() {
  registerPlatformComponents();
  auto& r = ComponentRegistry::instance();
  r.ensure<Recorder>();
  r.ensure<Linker>();
  r.ensure<Needy>();
  r.ensure<Spawner>();
}

inline std::string dataDir() { return BOTMARCH_TEST_DATA_DIR; }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestComponents();
    callLog().clear();
    Result<> loaded = loadProject(dataDir() + "/project.json", engine.project());
    ASSERT_TRUE(loaded) << loaded.message();
  }
  /// Runs n frames of 1/60 s (or `dt`).
  void run(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
  /// Writes `text` into a file of the test's temporary folder and returns its path.
  std::string writeFile(const std::string& name, const std::string& text) {
    std::string path = scratchFile(name);
    std::ofstream(path) << text;
    return path;
  }
  Result<> loadLevelText(const std::string& text) { return engine.loadLevelFile(writeFile("level.json", text)); }
  Engine engine;
};

}  // namespace bm::test
