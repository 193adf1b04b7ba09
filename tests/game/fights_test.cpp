// A run of fights close together, played on the real frame loop (tests/data/game/fights.json:
// two soldier groups, a tank, a mine and a barrier within 30 units of road, 3 rows of 8 robots).
#include <map>

#include "army/army_report.h"
#include "fight_fixture.h"
#include "platform/dump.h"

namespace bm::test {
namespace {

TEST_F(FightTest, AfterARunOfFightsNothingHoldsTimeDownAndTheReportAgreesWithTheEnemies) {
  loadFixtureTemplate("fight_shell");
  loadGameFile("fights.json");
  holdJoystick(0.f);
  run(1);
  PlayerRobot& a = army();
  // Each fight begins when what the army (or its robots) meets first is switched off.
  std::map<std::string, Collider*> fights;
  for (const char* path : {"First Squad", "Tank/Target", "Second Squad", "Mine", "Barrier"})
    fights[path] = engine.find(path)->getComponent<Collider>();
  std::map<std::string, int> begun;
  int lastFight = -1, frames = 0;
  for (; frames < 60 * 60 && !a.isLevelFinished; ++frames) {
    run(1);
    for (auto& [name, c] : fights)
      if (!c->enabled() && !begun.count(name)) lastFight = begun[name] = frames;
  }
  ASSERT_TRUE(a.isReachedEnd) << "won";
  EXPECT_EQ(begun.size(), fights.size());
  EXPECT_LT(a.lowestTimeScale, 0.5f);
  EXPECT_GT(frames - lastFight, 60 * 4) << "some seconds after the last fight";

  // Whatever started a slow-down during the fights, only a raising blend is left.
  EXPECT_GT(Time::timeScale(), 0.99f);
  EXPECT_FALSE(a.decreaseTimeCo);
  EXPECT_TRUE(a.increaseTimeCo.running());
  EXPECT_FALSE(ArmyTestAccess::attackSoldierCo(a));
  EXPECT_FALSE(ArmyTestAccess::attackTankCo(a));
  EXPECT_TRUE(a.soldiers.empty());
  EXPECT_TRUE(a.tanks.empty());
  EXPECT_TRUE(a.barriers.empty());

  // The report counts what the enemies show.
  int killed = 0, wrecked = 0, burst = 0;
  engine.forEachObject([&](SceneObject& o) {
    if (auto* s = o.getComponent<Soldier>()) killed += s->died ? 1 : 0;
    if (auto* t = o.getComponent<Tank>()) wrecked += t->isDead ? 1 : 0;
  });
  SceneObject& barrier = *engine.find("Barrier");
  bool flying = true;
  for (int i = 0; i < barrier.childCount(); ++i)
    flying = flying && !barrier.child(i)->getComponent<Rigidbody>()->isKinematic;
  burst += flying ? 1 : 0;
  EXPECT_EQ(killed, 4);
  EXPECT_EQ(wrecked, 1);
  EXPECT_EQ(burst, 1);
  nlohmann::json report;
  addArmyReport(report);
  EXPECT_EQ(report["outcome"], "won");
  EXPECT_EQ(report["soldiersKilled"], killed);
  EXPECT_EQ(report["tanksDestroyed"], wrecked);
  EXPECT_EQ(report["barriersBurst"], burst);
  const nlohmann::json dumped = dumpedArmy(engine);
  for (const char* k : {"soldiersKilled", "tanksDestroyed", "barriersBurst", "robotSize"})
    EXPECT_EQ(report[k], dumped[k]) << k;

  // Without an army the keys are there, empty.
  engine.unloadScene();
  nlohmann::json none;
  addArmyReport(none);
  for (const char* k : {"soldiersKilled", "tanksDestroyed", "barriersBurst"}) {
    ASSERT_TRUE(none.contains(k)) << k;
    EXPECT_TRUE(none[k].is_null()) << k;
  }
}

}  // namespace
}  // namespace bm::test
