// Arithmetic gates, stray robots and the army's size, played on the real frame loop
// (tests/data/game/gates.json: a wall of robot gates at 30, left +5 and right x2, and a wall of
// level-object gates at 60; the army of 2 rows of 8 starts at 20 on a straight along +z).
#include <functional>
#include <map>
#include <set>

#include "army/army_report.h"
#include "army_fixture.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"

namespace bm::test {
namespace {

/// The object of a level file named by a path of names ("Wall/Left Gate").
nlohmann::json& levelObject(nlohmann::json& level, const std::string& path) {
  nlohmann::json* list = &level["objects"];
  nlohmann::json* found = nullptr;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t to = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, to - from);
    found = nullptr;
    for (auto& o : *list)
      if (o.value("name", "") == name) found = &o;
    EXPECT_NE(found, nullptr) << path;
    list = &(*found)["children"];
    from = to + 1;
  }
  return *found;
}

class GatesTest : public ArmyTest {
 public:
  /// Loads gates.json after `edit` has changed it.
  Result<> loadGates(const std::function<void(nlohmann::json&)>& edit = {}) {
    std::ifstream in(gameDataDir() + "/gates.json");
    nlohmann::json level = nlohmann::json::parse(in);
    if (edit) edit(level);
    const std::string path = scratchFile("gates_level.json");
    std::ofstream(path) << level.dump();
    return engine.loadLevelFile(path);
  }
  static void setGate(nlohmann::json& level, const std::string& path, const nlohmann::json& fields) {
    levelObject(level, path)["components"][0].update(fields);
  }

  IncreaserDecreaser& gate(const std::string& path) { return *engine.find(path)->getComponent<IncreaserDecreaser>(); }
  Collider& gateCollider(const std::string& path) { return *engine.find(path)->getComponent<Collider>(); }

  /// Kills `n` robots from the back of the column, the way the fight does.
  void killFromBack(int n) {
    for (int i = 0; i < n; ++i) unit(army().rowsList.back()->robots.back()).Die();
  }
  /// Steers by `v` for 15 frames (1.5 to that side at 0.24) and lets go.
  void steer(float v) {
    holdJoystick(v);
    run(15);
    holdJoystick(0.f);
  }
  /// Runs until the gate `gatePath` starts to fade (the army passed it: its text was opaque);
  /// the frames run, or -1.
  int runUntilPassed(const std::string& gatePath, int limit = 400) {
    for (int f = 0; f < limit; ++f) {
      if (gate(gatePath).text->color.w < 1.f) return f;
      step();
    }
    return -1;
  }
  /// One frame, with the checks that hold at every frame: the count label shows the count, no
  /// row holds more than 8, and no empty row stays in the column.
  void step() {
    run(1);
    PlayerRobot& a = army();
    EXPECT_EQ(a.robotSizeText->text, std::to_string(a.robotSize));
    for (auto& r : a.rowsList) {
      EXPECT_LE(r->robots.size(), 8u);
      EXPECT_FALSE(r->robots.empty());
    }
  }
};

/// The report's robotSize against the dump: active robots listed in the rows of rowsList.
void expectReportMatchesDump(Engine& engine) {
  const nlohmann::json dump = dumpScene(engine);
  std::map<std::string, const nlohmann::json*> byId;
  for (auto& o : dump["objects"]) byId[o["id"].get<std::string>()] = &o;
  const nlohmann::json* armyDump = nullptr;
  for (auto& o : dump["objects"])
    for (auto& c : o["components"])
      if (c["type"] == "PlayerRobot") armyDump = &c;
  ASSERT_NE(armyDump, nullptr);
  int active = 0;
  for (auto& rowId : (*armyDump)["rowsList"]) {
    for (auto& c : (*byId.at(rowId.get<std::string>()))["components"]) {
      if (c["type"] != "RowRobotController") continue;
      EXPECT_LE(c["robots"].size(), 8u);
      for (auto& robotId : c["robots"])
        if ((*byId.at(robotId.get<std::string>()))["activeInHierarchy"] == true) ++active;
    }
  }
  nlohmann::json report;
  addArmyReport(report);
  EXPECT_EQ(report["robotSize"], active);
}

TEST_F(GatesTest, TheWorkedCountsThroughOneGate) {
  struct Case {
    const char* name;
    int killed;  // from the 16 robots the level starts with, from the back
    const char* operation;
    int value;
    int expected;
    const char* outcome;
  };
  const Case cases[] = {
      {"10 robots (8 and 2) x3", 6, "multiplication", 3, 30, "running"},
      {"10 robots /3", 6, "division", 3, 3, "running"},
      {"7 robots /2 (integer division)", 9, "division", 2, 3, "running"},
      {"5 robots -8", 11, "subtraction", 8, 0, "failed"},
      {"6 robots +5", 10, "addition", 5, 11, "running"},
      {"/1 removes nothing", 0, "division", 1, 16, "running"},
      {"x1 adds nothing", 0, "multiplication", 1, 16, "running"},
      {"x0 adds nothing", 0, "multiplication", 0, 16, "running"},
      {"+ a negative value adds nothing", 0, "addition", -3, 16, "running"},
      // Values big enough to overflow a count are level errors (LevelErrorsOfAGate).
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadGates([&](nlohmann::json& level) {
      setGate(level, "Wall/Left Gate", {{"operation", c.operation}, {"value", c.value}});
    }));
    run(1);
    killFromBack(c.killed);
    steer(-0.24f);
    const int before = army().robotSize;
    ASSERT_EQ(before, 16 - c.killed);
    ASSERT_GE(runUntilPassed("Wall/Left Gate"), 0);
    EXPECT_FALSE(gateCollider("Wall/Right Gate").enabled()) << "the other gate of the pair is closed";
    for (int f = 0; f < 90; ++f) {
      step();
      if (f % 10 == 0) expectReportMatchesDump(engine);
    }
    EXPECT_EQ(army().robotSize, c.expected);
    expectReportMatchesDump(engine);
    nlohmann::json report;
    addArmyReport(report);
    EXPECT_EQ(report["outcome"], c.outcome);
  }
}

TEST_F(GatesTest, GrowthFillsTheGapsOneEveryHalfWaitTimeThenBuildsFrontRowsOnTheTrail) {
  ASSERT_TRUE(loadGates([](nlohmann::json& level) {
    setGate(level, "Wall/Left Gate", {{"operation", "multiplication"}, {"value", 3}});
  }));
  run(1);
  killFromBack(6);
  steer(-0.24f);
  PlayerRobot& a = army();
  RowRobotController* front = a.rowsList[0];
  RowRobotController* back = a.rowsList[1];
  ASSERT_EQ(back->robots.size(), 2u);
  ASSERT_GE(runUntilPassed("Wall/Left Gate"), 0);

  // The first gap robot joins within the contact; then one change of the count per step.
  IncreaserDecreaser& g = gate("Wall/Left Gate");
  EXPECT_TRUE(g.stockHolder()->activeSelf()) << "the stock is shown";
  std::vector<std::pair<int, int>> changes;  // (frame, robots added)
  int last = a.robotSize;
  EXPECT_EQ(last, 11);
  changes.push_back({0, 1});
  for (int f = 1; f <= 60; ++f) {
    step();
    if (a.robotSize != last) changes.push_back({f, a.robotSize - last});
    last = a.robotSize;
  }
  const std::vector<int> added = {1, 1, 1, 1, 1, 1, 8, 6};
  ASSERT_EQ(changes.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(changes[i].second, added[i]) << "change " << i;
    if (i == 0) continue;
    // waitTime 0.1: half of it is 3 frames of 1/60 s, a whole one 6 (one more where the
    // accumulated frame time falls a hair short).
    const int gap = changes[i].first - changes[i - 1].first;
    const int expected = i <= 6 ? 3 : 6;
    EXPECT_GE(gap, expected) << "change " << i;
    EXPECT_LE(gap, expected + 1) << "change " << i;
  }
  EXPECT_EQ(a.robotSize, 30);
  EXPECT_FALSE(a.stopMoving) << "growth clears it at its end";
  ASSERT_EQ(a.rowsList.size(), 4u);
  EXPECT_EQ(a.rowsList[0]->robots.size(), 6u);
  EXPECT_EQ(a.rowsList[0]->deadRobotCount, 2);
  EXPECT_EQ(a.rowsList[1]->robots.size(), 8u);
  EXPECT_EQ(a.rowsList[2].get(), front);
  EXPECT_EQ(a.rowsList[3].get(), back);
  EXPECT_EQ(back->robots.size(), 8u) << "the 6 free slots were filled";
  EXPECT_EQ(back->deadRobotCount, 0);
  for (size_t i = 0; i < a.rowsList.size(); ++i) EXPECT_EQ(a.rowsList[i]->listIndex, static_cast<int>(i));
  EXPECT_EQ(g.robots.size(), 100u - 20u) << "all 20 new robots came from the gate's stock";

  // Every new robot has the army's look, reaches its slot and gets its collider back; the new
  // rows settle on the trail behind the army, at its sideways offset.
  run(120);
  for (int i = 0; i < 2; ++i) {
    RowRobotController& r = *a.rowsList[static_cast<size_t>(i)];
    EXPECT_LT(glm::distance(r.object()->position(), settledPlace(r)), 0.05f) << "row " << i;
    EXPECT_NEAR(r.slotHolder()->localPosition().x, a.robot->localPosition().x, 0.05f);
  }
  for (RowRobotController* r : {a.rowsList[0].get(), a.rowsList[1].get(), back}) {
    for (size_t k = 0; k < r->robots.size(); ++k) {
      SceneObject* o = r->robots[k];
      EXPECT_LT(glm::distance(o->localPosition(), Vec3(slotX(static_cast<int>(k)), 0.f, 0.f)), 0.02f);
      EXPECT_TRUE(o->getComponent<Collider>()->enabled());
      EXPECT_EQ(unit(o)._skinnedMeshRenderer->materials, a.robotMaterials);
      EXPECT_TRUE(unit(o).isAddedToArmy);
    }
  }
  expectReportMatchesDump(engine);
}

TEST_F(GatesTest, SteeringChoosesTheGateAndALevelObjectGateOnlySwitchesItsObjects) {
  struct Case {
    float joystick;
    const char* passed;
    const char* closed;
    int afterRobotWall;
    bool extrasActive, propsActive;
    uint64_t good, bad;  // gate sounds
  };
  const Case cases[] = {
      {-0.24f, "Left Gate", "Right Gate", 21, true, true, 1,
       1},  // +5, then the increasing object gate (bad for the player)
      {0.24f, "Right Gate", "Left Gate", 32, false, false, 2, 0},  // x2, then the decreasing object gate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passed);
    ASSERT_TRUE(loadGates());
    const std::map<std::string, uint64_t> soundsBefore = engine.sounds().byClip;
    auto played = [&](const std::string& clip) {
      auto now = engine.sounds().byClip.find(clip);
      auto then = soundsBefore.find(clip);
      return (now == engine.sounds().byClip.end() ? 0u : now->second) -
             (then == soundsBefore.end() ? 0u : then->second);
    };
    run(1);
    const std::string passed = std::string("Wall/") + c.passed, closed = std::string("Wall/") + c.closed;
    EXPECT_EQ(gate("Wall/Left Gate").text->text, "+5");
    EXPECT_EQ(gate("Wall/Right Gate").text->text, "x2");
    EXPECT_EQ(gate("Wall/Left Gate").text->color, gate("Wall/Left Gate").increaseColor);
    EXPECT_EQ(gate("Object Wall/Left Gate").text->color, gate("Object Wall/Left Gate").decreaseColor);
    EXPECT_EQ(gate("Object Wall/Right Gate").text->color, gate("Object Wall/Right Gate").increaseColor);
    EXPECT_EQ(gate("Object Wall/Left Gate").sprite->sprite, "mine");
    EXPECT_EQ(gate("Wall/Left Gate").sprite->sprite, "robot_icon");
    EXPECT_FALSE(gate(passed).stockHolder()->activeSelf()) << "the stock waits hidden";

    steer(c.joystick);
    ASSERT_GE(runUntilPassed(passed), 0);
    EXPECT_FALSE(gateCollider(closed).enabled());
    run(120);  // the icon shrinks by 5 % a frame: gone after about 100 frames
    EXPECT_EQ(army().robotSize, c.afterRobotWall);
    EXPECT_FALSE(gate(closed).stockHolder()->activeSelf()) << "the closed gate did nothing";

    // The passed gate has faded (its panel on a copy of the shared material), the other not.
    IncreaserDecreaser& p = gate(passed);
    EXPECT_EQ(p.text->color.w, 0.f);
    EXPECT_EQ(p._skinnedMesh->materials[1]->color.w, 0.f);
    EXPECT_EQ(p.sprite->object()->localScale(), Vec3(0.f));
    IncreaserDecreaser& o = gate(closed);
    EXPECT_FLOAT_EQ(o._skinnedMesh->materials[1]->color.w, 0.55f);
    EXPECT_GT(o.text->color.w, 0.5f);
    EXPECT_GT(glm::length(o.sprite->object()->localScale()), 0.5f);

    const std::string objectGate = std::string("Object Wall/") + c.passed,
                      otherObjectGate = std::string("Object Wall/") + c.closed;
    ASSERT_GE(runUntilPassed(objectGate), 0);
    run(120);
    EXPECT_EQ(army().robotSize, c.afterRobotWall) << "a level-object gate leaves the count alone";
    EXPECT_EQ(engine.find("Extras")->activeSelf(), c.extrasActive);
    EXPECT_EQ(engine.find("Props")->activeSelf(), c.propsActive);
    EXPECT_TRUE(gateCollider(otherObjectGate).enabled()) << "its neighbour stays open";
    EXPECT_EQ(gate(objectGate).text->color.w, 0.f);
    EXPECT_EQ(played("gate_good"), c.good);
    EXPECT_EQ(played("gate_bad"), c.bad);
    expectReportMatchesDump(engine);
  }
}

TEST_F(GatesTest, APassedGateActsOnceEvenWhenTheArmySteersOutAndBackIn) {
  ASSERT_TRUE(loadGates());
  run(1);
  steer(-0.24f);
  ASSERT_GE(runUntilPassed("Wall/Left Gate"), 0);
  // Out of the gate to the right and straight back in, while the army is still inside its
  // depth (the army's box is 1 deep and runs 1/12 a frame).
  holdJoystick(1.f);
  run(5);
  holdJoystick(-1.f);
  run(5);
  holdJoystick(0.f);
  EXPECT_FALSE(gateCollider("Wall/Left Gate").enabled());
  run(40);
  EXPECT_EQ(army().robotSize, 21);
}

TEST_F(GatesTest, BothGatesOfAPairEnteredInOneStepOnlyTheFirstActs) {
  ASSERT_TRUE(loadGates([](nlohmann::json& level) {
    // The two gates overlap in the middle of the road, where the army runs.
    levelObject(level, "Wall/Left Gate")["position"] = {-0.5, 0, 0};
    levelObject(level, "Wall/Right Gate")["position"] = {0.5, 0, 0};
    setGate(level, "Wall/Left Gate", {{"operation", "addition"}, {"value", 3}});
    setGate(level, "Wall/Right Gate", {{"operation", "addition"}, {"value", 5}});
  }));
  run(1);
  holdJoystick(0.f);
  for (int f = 0; f < 300 && gateCollider("Wall/Left Gate").enabled() && gateCollider("Wall/Right Gate").enabled(); ++f)
    step();
  run(60);
  EXPECT_FALSE(gateCollider("Wall/Left Gate").enabled());
  EXPECT_FALSE(gateCollider("Wall/Right Gate").enabled());
  const bool left = gate("Wall/Left Gate").stockHolder()->activeSelf();
  const bool right = gate("Wall/Right Gate").stockHolder()->activeSelf();
  EXPECT_NE(left, right) << "exactly one gate acted";
  EXPECT_EQ(army().robotSize, left ? 19 : 21);
}

TEST_F(GatesTest, LevelErrorsOfAGate) {
  struct Case {
    const char* name;
    nlohmann::json fields;
    const char* reason;
  };
  const Case cases[] = {
      {"division by 0",
       {{"operation", "division"}, {"value", 0}},
       "a division gate needs a value of at least 1, got 0"},
      {"division by -2",
       {{"operation", "division"}, {"value", -2}},
       "a division gate needs a value of at least 1, got -2"},
      {"an icon not in the list",
       {{"targetSprite", "Soldier"}, {"sprites", {"robot_icon"}}},
       "targetSprite 5 has no icon in sprites (1 given)"},
      {"a robot gate without its neighbour", {{"other", nullptr}}, "a robot gate needs \"other\""},
      {"a fade-out that never ends", {{"speed", 0}}, "speed"},
      {"a stock too big to build",
       {{"operation", "addition"}, {"value", 2000000000}},
       "from -1000 to 1000, got 2000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<> loaded = loadGates([&](nlohmann::json& level) { setGate(level, "Wall/Left Gate", c.fields); });
    ASSERT_FALSE(loaded);
    const std::string m = loaded.message();
    EXPECT_NE(m.find("gates_level.json: /objects/"), std::string::npos) << m;
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
  }
}

// Growth moves robots under a row's slot holder; a level that would have a robot moved under
// itself (or under its own child) is refused as it loads, with the place and the reason.
TEST_F(GatesTest, LevelErrorsOfRobotsMovedIntoRows) {
  using Edit = std::function<void(nlohmann::json&)>;
  const nlohmann::json row = {{"name", "Row"}, {"components", {{{"type", "RowRobotController"}}}}};
  const nlohmann::json robot = {{"type", "SingleRobotController"}};
  struct Case {
    const char* name;
    Edit edit;
    const char* reason;
  };
  const Case cases[] = {
      {"a stock robot that is no robot",
       [](nlohmann::json& l) {
         setGate(l, "Wall/Left Gate", {{"robots", {"Wall"}}});
       },
       "IncreaserDecreaser on \"Wall/Left Gate\": robots[0] (Wall) has no SingleRobotController"},
      {"a row inside a robot's tree", [&](nlohmann::json& l) { levelObject(l, "Wall")["children"].push_back(row); },
       "RowRobotController on \"Wall/Row\": a row of the army stands at the top of the scene, not under \"Wall\""},
      {"a row that is a robot",
       [&](nlohmann::json& l) {
         nlohmann::json r = row;
         r["components"].push_back(robot);
         l["objects"].push_back(r);
       },
       "a row cannot be a robot"},
      {"a robot as a row's slot holder",
       [&](nlohmann::json& l) {
         nlohmann::json r = row;
         r["children"] = {{{"name", "Slots"}, {"components", {robot}}}};
         l["objects"].push_back(r);
       },
       "the row's slot holder \"Row/Slots\" cannot be a robot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<> loaded = loadGates(c.edit);
    ASSERT_FALSE(loaded);
    const std::string m = loaded.message();
    EXPECT_NE(m.find("gates_level.json: /objects/"), std::string::npos) << m;
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
  }
}

// ---- stray robots ----------------------------------------------------------------------------------

class StraysTest : public GatesTest {
 public:
  SceneObject* stray(const Vec3& at) {
    SceneObject* r = strayRobot(at);
    r->setLayer(Layers::current().number("StrayRobot"));  // where the levels' stray robots wait
    return r;
  }
  static int occurrences(PlayerRobot& a, SceneObject* o) {
    int n = 0;
    for (auto& r : a.rowsList)
      for (auto& x : r->robots) n += x.get() == o;
    return n;
  }
};

TEST_F(StraysTest, TenStraysInOneContactFillTheFreeSlotsThenNewOneRobotRows) {
  ASSERT_TRUE(loadGates());
  run(1);
  killFromBack(6);  // 8 and 2: six free slots
  run(2);
  PlayerRobot& a = army();
  std::vector<SceneObject*> strays;
  for (int i = 0; i < 10; ++i) strays.push_back(stray({0.f, 0.f, 24.f}));
  SceneObject* dead = stray({0.f, 0.f, 24.f});
  unit(dead).isDead = true;  // caught before the army came: it never joins
  int contact = -1;
  for (int f = 0; f < 120 && contact < 0; ++f) {
    step();
    if (unit(strays[0]).isAddedToArmy) contact = f;
  }
  ASSERT_GE(contact, 0);
  // Within the contact: six into the free slots, the seventh starts a new front row.
  EXPECT_EQ(a.robotSize, 17);
  ASSERT_EQ(a.rowsList.size(), 3u);
  EXPECT_EQ(a.rowsList[0]->robots.size(), 1u);
  EXPECT_TRUE(a.singleRobotAddCo);
  step();
  EXPECT_EQ(a.robotSize, 20);
  EXPECT_EQ(a.rowsList[0]->robots.size(), 4u);
  EXPECT_EQ(a.rowsList[0]->deadRobotCount, 4);
  EXPECT_EQ(a.rowsList[2]->robots.size(), 8u);
  EXPECT_FALSE(a.singleRobotAddCo) << "the placing routine ended once nothing waited";
  EXPECT_TRUE(a.collectedSingleRobots.empty());
  for (SceneObject* s : strays) {
    EXPECT_EQ(occurrences(a, s), 1);
    EXPECT_EQ(s->tag(), "Robot");
    EXPECT_EQ(s->layer(), PlayerRobot::kRobotLayer);
  }
  EXPECT_EQ(occurrences(a, dead), 0);
  EXPECT_FALSE(unit(dead).isAddedToArmy);
  EXPECT_EQ(engine.sounds().byClip.at("collect"), 10u);
  run(120);
  for (SceneObject* s : strays) EXPECT_TRUE(s->getComponent<Collider>()->enabled()) << "arrived in its slot";
  expectReportMatchesDump(engine);
}

TEST_F(StraysTest, ARobotOfTheArmyCollectsTheStrayItTouches) {
  ASSERT_TRUE(loadGates());
  run(1);
  PlayerRobot& a = army();
  // In the way of the back row's last slot (x = 2.1), far off the army's own trigger box.
  SceneObject* s = stray({2.1f, 0.f, 22.f});
  for (int f = 0; f < 120 && !unit(s).isAddedToArmy; ++f) step();
  EXPECT_TRUE(unit(s).isAddedToArmy);
  run(2);
  EXPECT_EQ(a.robotSize, 17);
  EXPECT_EQ(occurrences(a, s), 1);
  EXPECT_EQ(a.rowsList[0]->robots.size(), 1u) << "no free slot: a new front row";
}

TEST_F(StraysTest, AStrayOfTheLevelsLosesItsMarkerAsItJoins) {
  ASSERT_TRUE(loadGates());
  run(1);
  ASSERT_TRUE(loadTemplate(engine, "stray_robot"));
  SceneObject* root =
      engine.instantiate(engine.templates().at("stray_robot"), {0.f, 0.f, 22.f}, Quat(1.f, 0.f, 0.f, 0.f));
  SceneObject* s = root->find("Robot");
  SceneObject* ring = root->find("Marker");
  ASSERT_TRUE(s && ring);
  EXPECT_EQ(unit(s).marker.get(), ring);
  EXPECT_TRUE(ring->activeInHierarchy());
  for (int f = 0; f < 120 && !unit(s).isAddedToArmy; ++f) step();
  ASSERT_TRUE(unit(s).isAddedToArmy);
  EXPECT_FALSE(ring->activeInHierarchy()) << "the ring stays behind on the road otherwise";
}

TEST_F(StraysTest, AStrayTouchedByTheArmyAndOneOfItsRobotsInOneStepIsCountedOnce) {
  ASSERT_TRUE(loadGates([](nlohmann::json& level) {
    // The army's trigger reaches back over its front row here.
    for (auto& o : level["objects"])
      if (o.value("template", "") == "army")
        o["overrides"]["Leader"] = {{"BoxCollider", {{"center", {0, 1, -2.5}}, {"size", {1.2, 2, 6}}}}};
  }));
  run(1);
  // A free slot: the stray goes in there and keeps its collider on (a new row would switch it
  // off, and the engine would drop the robot's notification with it).
  killFromBack(1);
  run(29);
  PlayerRobot& a = army();
  SceneObject* front = a.rowsList[0]->robots[3];
  ASSERT_TRUE(front->getComponent<Collider>()->enabled());
  const Vec3 leader = a.robot->position();
  ASSERT_LT(std::abs(front->position().z - leader.z), 4.f) << "the front robot stands inside the army's box";
  SceneObject* s = stray(front->position());
  // The next physics step (not every frame of 1/60 s has one) finds both overlaps at once.
  for (int i = 0; i < 3 && !unit(s).isAddedToArmy; ++i) step();
  EXPECT_TRUE(unit(s).isAddedToArmy);
  run(2);
  EXPECT_EQ(a.robotSize, 16);
  EXPECT_EQ(occurrences(a, s), 1);
  EXPECT_TRUE(a.collectedSingleRobots.empty());
}

}  // namespace
}  // namespace bm::test
