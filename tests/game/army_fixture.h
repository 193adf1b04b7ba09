#pragma once
// A fixture for the army's tests: the game's project and templates, a physics system, and
// levels run on the real frame loop at 60 frames per second.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "game_components.h"
#include "platform/dump.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/level_loader.h"
#include "platform/physics/physics.h"
#include "platform/project.h"
#include "platform/services.h"
#include "scratch_file.h"
#include "units/single_robot_controller.h"

namespace bm {

/// Reaches the operations and handles that the army keeps to itself.
struct ArmyTestAccess {
  static bool PlaceInRow(PlayerRobot& a) { return a.PlaceInRow(); }
  static void LeaveRow(SingleRobotController& r) { r.LeaveRow(); }
  static const Routine& winCo(const PlayerRobot& a) { return a.winCo; }
  static const Routine& failCo(const PlayerRobot& a) { return a.failCo; }
  static const Routine& attackSoldierCo(const PlayerRobot& a) { return a.attackSoldierCo; }
  static const Routine& attackTankCo(const PlayerRobot& a) { return a.attackTankCo; }
};

namespace test {

inline std::string contentDir() { return BOTMARCH_CONTENT_DIR; }
inline std::string gameDataDir() { return std::string(BOTMARCH_TEST_DATA_DIR) + "/game"; }

class ArmyTest : public ::testing::Test {
 public:
  void SetUp() override {
    registerAllComponents();
    AdsAnalytics::reset();
    Input::state() = InputState{};
    Result<> loaded = loadProject(contentDir() + "/project.json", engine.project());
    ASSERT_TRUE(loaded) << loaded.message();
    physics = std::make_unique<PhysicsSystem>(engine);
  }
  void TearDown() override {
    Input::state() = InputState{};
    engine.unloadScene();
    physics.reset();
  }

  /// Loads the test ground (tests/data/game/army.json) with `fields` written over the army's
  /// PlayerRobot fields.
  void loadArmy(const nlohmann::json& fields = nlohmann::json::object()) {
    std::ifstream in(gameDataDir() + "/army.json");
    nlohmann::json level = nlohmann::json::parse(in);
    for (auto& o : level["objects"])
      if (o["name"] == "Army") o["components"][0].update(fields);
    std::string path = scratchFile("army_level.json");
    std::ofstream(path) << level.dump();
    Result<> loaded = engine.loadLevelFile(path);
    ASSERT_TRUE(loaded) << loaded.message();
  }
  /// Loads a level file of tests/data/game as it stands.
  void loadGameFile(const std::string& name) {
    Result<> loaded = engine.loadLevelFile(gameDataDir() + "/" + name);
    ASSERT_TRUE(loaded) << loaded.message();
  }
  /// Loads a level file of tests/data/game after `edit` has changed it.
  void loadGameFile(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    std::ifstream in(gameDataDir() + "/" + name);
    nlohmann::json level = nlohmann::json::parse(in);
    edit(level);
    const std::string path = scratchFile("edited_" + name);
    std::ofstream(path) << level.dump();
    Result<> loaded = engine.loadLevelFile(path);
    ASSERT_TRUE(loaded) << loaded.message();
  }
  /// Loads a template of the tests' own (tests/data/game/templates) into the engine's store,
  /// so that a level file can name it like one of the game's templates.
  void loadFixtureTemplate(const std::string& name) {
    Project& p = engine.project();
    const std::string gameTemplates = p.templateDir;
    p.templateDir = gameDataDir() + "/templates";
    Result<> loaded = loadTemplate(engine, name);
    p.templateDir = gameTemplates;
    ASSERT_TRUE(loaded) << loaded.message();
  }
  void loadLevel(int index) {
    Result<> loaded = engine.loadLevelNow(index);
    ASSERT_TRUE(loaded) << loaded.message();
  }

  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      engine.frame(1.f / 60.f);
      Input::endFrame();
    }
  }
  void holdJoystick(float v) {
    Input::state().joystickScripted = true;
    Input::state().joystickValue = v;
  }

  PlayerRobot& army() {
    PlayerRobot* a = PlayerRobot::instance;
    EXPECT_NE(a, nullptr);
    return *a;
  }
  /// Every robot in the army's rows, front row first.
  std::vector<Ref<SceneObject>> robotsInRows() {
    std::vector<Ref<SceneObject>> all;
    for (auto& r : army().rowsList)
      for (auto& o : r->robots) all.push_back(o);
    return all;
  }
  RowRobotController& row(size_t i) { return *army().rowsList.at(i).get(); }
  SingleRobotController& unit(SceneObject* robot) { return *robot->getComponent<SingleRobotController>(); }
  SingleRobotController& unitAt(size_t rowIndex, size_t k) { return unit(row(rowIndex).robots.at(k)); }

  /// Where a row stands once it has settled behind the marching army: its glide (a blend at
  /// the row's speed towards a point that moves on at the army's speed) trails its place on
  /// the track by a constant distance.
  Vec3 settledPlace(RowRobotController& r) {
    PlayerRobot& a = army();
    const float dt = 1.f / 60.f, c = r.speed * dt;
    const float lag = a.speed * dt * (1.f - c) / c;
    return a.trackPath->GetPointAtDistance(r.trackDistance(a) - lag);
  }

  /// A clone of the robot template standing at `at`, outside the army.
  SceneObject* strayRobot(const Vec3& at) {
    Result<> loaded = loadTemplate(engine, "robot");
    EXPECT_TRUE(loaded) << loaded.message();
    SceneObject* r = engine.instantiate(engine.templates().at("robot"), at, Quat(1.f, 0.f, 0.f, 0.f));
    r->setTag("CollectableRobot");
    r->setLayer(0);
    return r;
  }

  Engine engine;
  std::unique_ptr<PhysicsSystem> physics;
};

/// The army's PlayerRobot as the scene dump shows it (null without one).
inline nlohmann::json dumpedArmy(Engine& engine) {
  const nlohmann::json dump = dumpScene(engine);
  for (auto& o : dump["objects"])
    for (auto& c : o["components"])
      if (c["type"] == "PlayerRobot") return c;
  return nullptr;
}

inline float slotX(int k) { return 0.6f * static_cast<float>(k) - 2.1f; }

}  // namespace test
}  // namespace bm
