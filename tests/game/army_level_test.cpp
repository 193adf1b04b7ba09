// The game's own levels, played headless on the real frame loop.
#include <map>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "platform/input_script.h"

namespace bm::test {
namespace {

nlohmann::json armyReport() {
  nlohmann::json r;
  Report::fill(r);
  return r;
}

TEST_F(ArmyTest, EveryLevelIsAFiveByEightArmyOnAHalfMinuteToMinuteTrack) {
  ASSERT_GE(engine.levelCount(), 2);
  for (int i = 0; i < engine.levelCount(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    loadLevel(i);
    PlayerRobot& a = army();
    EXPECT_EQ(a.startRow, 5);
    EXPECT_EQ(a.robotPerRow, 8);
    // No starting row is placed under the Loop rule.
    EXPECT_GE(a.distanceTravelled, 4.f + a.distanceBTWRows * static_cast<float>(a.startRow - 1));
    const float seconds = (a.trackPath->length() - a.distanceTravelled) / a.speed;
    EXPECT_GE(seconds, 30.f);
    EXPECT_LE(seconds, 60.f);
  }
}

// Level 0's one fight is a pair of soldiers in the middle of the road: an army at rest takes no
// gate and meets no hazard, sends one robot at each soldier and loses one to each soldier's shot.
TEST_F(ArmyTest, LevelZeroWithTheJoystickAtRestIsWonAfterItsOneFight) {
  loadLevel(0);
  holdJoystick(0.f);
  const float seconds = (army().trackPath->length() - army().distanceTravelled) / army().speed;
  int frames = 0;
  while (armyReport()["outcome"] == "running" && frames < 60 * 70) {
    run(1);
    ++frames;
  }
  nlohmann::json r = armyReport();
  EXPECT_EQ(r["outcome"], "won");
  EXPECT_EQ(r["soldiersKilled"], 2);
  EXPECT_EQ(r["robotSize"], 40 - 2 - 2);
  EXPECT_EQ(r["robotsDied"], 2);
  EXPECT_EQ(r["robotsExploded"], 0);
  EXPECT_EQ(r["rows"], 5);
  EXPECT_EQ(r["isReachedEnd"], true);
  EXPECT_EQ(r["isLevelFinished"], true);
  // The fight's slow motion has eased back (it never quite reaches 1) and made the run longer.
  EXPECT_NEAR(r["timeScale"].get<float>(), 1.f, 1e-5f);
  EXPECT_LT(r["lowestTimeScale"].get<float>(), 0.5f);
  EXPECT_GT(r["distanceTravelled"].get<float>(), army().trackPath->length());
  EXPECT_GT(frames, seconds * 60.f + 60.f);
  // Two shots, two leaps, two robots and two soldiers dying, and the win panel's jingle.
  const std::map<std::string, uint64_t> heard{{"soldier_shot", 2}, {"robot_leap", 2}, {"robot_hit", 4}, {"win", 1}};
  EXPECT_EQ(engine.sounds().byClip, heard);
  // The win panel's button leads to the next level.
  run(1);
  ASSERT_TRUE(pressButton(engine, "CanvasController.Win"));
  run(1);
  EXPECT_EQ(engine.levelIndex(), 1);
  EXPECT_EQ(armyReport()["outcome"], "running");
}

// Every level of the list, played with the joystick at rest, comes to an end (won or failed),
// and what the army counts is what stands in its rows: its count equals the active robots the
// dumped rows list, and the rows it lists are the rows that hold them.
TEST_F(ArmyTest, EveryLevelAtRestEndsWithACountThatMatchesItsRows) {
  for (int i = 0; i < engine.levelCount(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    loadLevel(i);
    holdJoystick(0.f);
    for (int f = 0; f < 60 * 75 && armyReport()["outcome"] == "running"; ++f) run(1);
    const nlohmann::json r = armyReport();
    ASSERT_NE(r["outcome"], "running");
    run(60);  // the last deaths close, nothing changes the count any more

    const nlohmann::json dump = dumpScene(engine);
    std::map<std::string, bool> active;
    for (const auto& o : dump["objects"]) active[o["id"].get<std::string>()] = o["activeInHierarchy"].get<bool>();
    const nlohmann::json dumped = dumpedArmy(engine);
    ASSERT_TRUE(dumped.is_object());
    std::map<std::string, nlohmann::json> rowsById;
    for (const auto& o : dump["objects"])
      for (const auto& c : o["components"])
        if (c["type"] == "RowRobotController") rowsById[o["id"].get<std::string>()] = c;
    int standing = 0;
    for (const auto& rowId : dumped["rowsList"]) {
      ASSERT_TRUE(rowsById.count(rowId.get<std::string>())) << rowId;
      const nlohmann::json& row = rowsById[rowId.get<std::string>()];
      EXPECT_FALSE(row["robots"].empty()) << "an empty row stays listed: " << rowId;
      for (const auto& robot : row["robots"]) standing += active[robot.get<std::string>()] ? 1 : 0;
    }
    EXPECT_EQ(dumped["robotSize"].get<int>(), standing);
    EXPECT_EQ(armyReport()["robotSize"].get<int>(), standing);
    if (r["outcome"] == "failed") {
      EXPECT_EQ(standing, 0);
    }
  }
}

TEST_F(ArmyTest, SteeringHardLeftThenRightKeepsTheRowsWithinTheirBorders) {
  loadLevel(0);
  float lowest = 0.f, highest = 0.f;
  int frames = 0;
  while (!army().isLevelFinished) {
    holdJoystick((frames / 240) % 2 == 0 ? -1.f : 1.f);  // four seconds each way
    run(1);
    ++frames;
    for (auto& r : army().rowsList) {
      const float x = r->slotHolder()->localPosition().x;
      lowest = std::min(lowest, x);
      highest = std::max(highest, x);
      ASSERT_GE(x, -3.f) << "frame " << frames;
      ASSERT_LE(x, 3.f) << "frame " << frames;
    }
    ASSERT_LT(std::fabs(army().robot->localPosition().x), 5.f);
  }
  EXPECT_EQ(armyReport()["outcome"], "won");
  EXPECT_NEAR(lowest, -3.f, 1e-3f);
  EXPECT_NEAR(highest, 3.f, 1e-3f);
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// The army's counts have ranges: out of them the level fails at the field, before any row is built.
TEST_F(ArmyTest, CountsOutsideTheirRangeFailTheLevel) {
  struct Case {
    const char* field;
    int value;
    const char* reason;
  };
  const Case cases[] = {
      {"robotPerRow", 1000000, "expected a number from 0 to 8, got 1000000"},
      {"robotPerRow", 9, "from 0 to 8, got 9"},
      {"robotPerRow", -1, "from 0 to 8, got -1"},
      {"startRow", 1000000, "expected a number from 0 to 2500, got 1000000"},
      {"startRow", -5, "from 0 to 2500"},
      {"robotSizeForTank", -1, "from 0 to 20000"},
  };
  std::ifstream in(gameDataDir() + "/army.json");
  const nlohmann::json base = nlohmann::json::parse(in);
  for (const Case& c : cases) {
    nlohmann::json level = base;
    size_t army = 0;
    for (size_t i = 0; i < level["objects"].size(); ++i)
      if (level["objects"][i]["name"] == "Army") {
        level["objects"][i]["components"][0][c.field] = c.value;
        army = i;
      }
    std::string path = scratchFile("army_range.json");
    std::ofstream(path) << level.dump();
    Result<> loaded = engine.loadLevelFile(path);
    ASSERT_FALSE(loaded) << c.field << " = " << c.value;
    EXPECT_EQ(loaded.error().place, "/objects/" + std::to_string(army) + "/components/0/" + c.field)
        << loaded.message();
    EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << loaded.message();
  }
  // The ends of the ranges load: no robots (the army's default) and the most starting rows.
  loadArmy({{"robotPerRow", 0}, {"startRow", PlayerRobot::kMaxStartRows}});
  EXPECT_EQ(army().rowsList.size(), static_cast<size_t>(PlayerRobot::kMaxStartRows));
  EXPECT_EQ(army().robotSize, 0);
}

}  // namespace
}  // namespace bm::test
