// The autopilot on small levels of its own (tests/data/levels/autoplay_*.json): which gate of a
// wall it takes, and what it steers round.
#include <fstream>
#include <string>
#include <utility>

#include "army_fixture.h"
#include "autoplay/autopilot.h"
#include "gates/increaser_decreaser.h"

namespace bm::test {
namespace {

std::string fixture(const std::string& name) { return std::string(BOTMARCH_TEST_DATA_DIR) + "/levels/" + name; }

class AutoplayTest : public ArmyTest {
 public:
  /// Loads a fixture level after `edit` has changed it.
  void loadFixture(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    std::ifstream in(fixture(name));
    nlohmann::json level = nlohmann::json::parse(in);
    edit(level);
    const std::string path = scratchFile(name);
    std::ofstream(path) << level.dump();
    Result<> loaded = engine.loadLevelFile(path);
    ASSERT_TRUE(loaded) << loaded.message();
  }
  /// Plays the level with the autopilot until it ends (or a minute has gone by).
  Autopilot::Result play() {
    Autopilot pilot;
    const float dt = 1.f / 60.f;
    for (long long frame = 1; frame <= 60 * 60 && !pilot.levelEnded(); ++frame) {
      pilot.steer(dt * engine.time().timeScale);
      engine.frame(dt);
      Input::endFrame();
      pilot.observe(frame);
    }
    return pilot.result();
  }
  /// Whether the army went through the gate (its fade-out has taken its text).
  bool passed(const std::string& gate) {
    SceneObject* o = engine.find(gate);
    EXPECT_NE(o, nullptr) << gate;
    const IncreaserDecreaser* g = o ? o->getComponent<IncreaserDecreaser>() : nullptr;
    return g && g->text && g->text->color.w <= 0.f;
  }
};

nlohmann::json& objectNamed(nlohmann::json& level, const std::string& name) {
  for (auto& o : level["objects"])
    if (o.value("name", "") == name || o.value("template", "") == name) return o;
  throw std::runtime_error("no object " + name);
}

struct GateCase {
  const char* better;  // operation and value, as the gate shows it
  const char* worse;
  int rows, perRow;  // the starting army
  int expected;      // robots after the better gate
};

IncreaserDecreaser::Operations operationOf(char sign) {
  using O = IncreaserDecreaser::Operations;
  return sign == 'x' ? O::multiplication : sign == '/' ? O::division : sign == '+' ? O::addition : O::subtraction;
}

nlohmann::json gateFields(const char* shown) {
  nlohmann::json f;
  f["operation"] =
      EnumNames<IncreaserDecreaser::Operations>::names()[static_cast<size_t>(operationOf(shown[0]))].second;
  f["value"] = std::stoi(shown + 1);
  return f;
}

// The better of the two gates as the game counts, on either side of the wall: by multiplying or
// adding, by dividing in whole numbers or subtracting, and never the gate that empties the army.
TEST_F(AutoplayTest, TakesTheGateThatLeavesTheMostRobots) {
  const GateCase cases[] = {
      {"x2", "+5", 2, 5, 20}, {"+5", "x2", 1, 3, 8}, {"-3", "/2", 4, 5, 17},  {"-10", "/2", 5, 6, 20},
      {"/3", "-8", 2, 5, 3},  {"-3", "-5", 1, 4, 1}, {"+25", "x3", 2, 5, 35}, {"x3", "+15", 2, 5, 30},
  };
  for (const GateCase& c : cases)
    for (bool betterOnLeft : {true, false}) {
      SCOPED_TRACE(std::string(c.better) + " against " + c.worse + " at " + std::to_string(c.rows * c.perRow) +
                   (betterOnLeft ? ", better on the left" : ", better on the right"));
      loadFixture("autoplay_wall.json", [&](nlohmann::json& level) {
        auto& wall = objectNamed(level, "Wall")["overrides"];
        wall["Left"]["IncreaserDecreaser"] = gateFields(betterOnLeft ? c.better : c.worse);
        wall["Right"]["IncreaserDecreaser"] = gateFields(betterOnLeft ? c.worse : c.better);
        objectNamed(level, "army")["overrides"][""]["PlayerRobot"].update(
            {{"startRow", c.rows}, {"robotPerRow", c.perRow}});
      });
      const Autopilot::Result r = play();
      EXPECT_EQ(r.outcome, "won");
      EXPECT_EQ(r.robotsLeft, c.expected);
      EXPECT_EQ(army().robotSize, c.expected);
      EXPECT_EQ(passed("Wall/Left"), betterOnLeft);
      EXPECT_EQ(passed("Wall/Right"), !betterOnLeft);
    }
}

// A wall of level-object gates: the gate that switches off the mines across the road is worth
// more than the one that switches on a block, on either side; the column then loses nothing.
TEST_F(AutoplayTest, TakesTheLevelGateThatSwitchesHazardsOff) {
  for (bool onLeft : {true, false}) {
    SCOPED_TRACE(onLeft ? "mines gate on the left" : "mines gate on the right");
    loadFixture("autoplay_switch.json", [&](nlohmann::json& level) {
      auto& wall = objectNamed(level, "Wall")["overrides"];
      if (!onLeft) std::swap(wall["Left"], wall["Right"]);
    });
    const Autopilot::Result r = play();
    EXPECT_EQ(r.outcome, "won");
    EXPECT_EQ(r.robotsLeft, 40);
    EXPECT_EQ(passed("Wall/Left"), onLeft);
    EXPECT_EQ(passed("Wall/Right"), !onLeft);
    EXPECT_FALSE(engine.find("Mines")->activeInHierarchy());
    EXPECT_FALSE(engine.find("Block")->activeInHierarchy());
    EXPECT_EQ(army().robotsExploded + army().robotsDied, 0);
  }
}

// A mine where the army runs with the joystick at rest (which costs it robots), and a second
// one beside it: the whole column misses both, the mines stay armed.
TEST_F(AutoplayTest, SteersTheColumnRoundMines) {
  const float beside[] = {-3.f, 3.f};
  for (float x : beside) {
    SCOPED_TRACE("second mine at " + std::to_string(x));
    loadFixture("autoplay_mine.json", [&](nlohmann::json& level) {
      nlohmann::json second = objectNamed(level, "Mine");
      second["name"] = "Second Mine";
      second["position"] = {x, 0, 38};
      level["objects"].push_back(second);
    });
    const Autopilot::Result r = play();
    EXPECT_EQ(r.outcome, "won");
    EXPECT_EQ(r.robotsLeft, 40);
    EXPECT_EQ(army().robotsExploded, 0);
    for (const char* mine : {"Mine", "Second Mine"})
      EXPECT_TRUE(engine.find(mine)->getComponent<Collider>()->enabled()) << mine;
  }
}

// The run a level ends on: a level lost at once (no robots) is "failed" on its first frame.
TEST_F(AutoplayTest, ReportsALostLevelAsFailed) {
  loadFixture("autoplay_mine.json", [](nlohmann::json& level) {
    objectNamed(level, "army")["overrides"][""]["PlayerRobot"]["startRow"] = 0;
  });
  const Autopilot::Result r = play();
  EXPECT_EQ(r.outcome, "failed");
  EXPECT_EQ(r.robotsLeft, 0);
  EXPECT_EQ(r.frame, 1);
}

}  // namespace
}  // namespace bm::test
