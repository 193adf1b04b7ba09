/*
 * Reads the army controller through PlayerRobot::instance and copies its outcome, progress and
 * fight counters into the run report, changing nothing in the army.
 */
#include "army/army_report.h"

#include "army/player_robot.h"
#include "platform/engine.h"

namespace bm {

// Passing the end sets isLevelFinished as well as isReachedEnd, so the outcome has to test
// isReachedEnd first.
void addArmyReport(nlohmann::json& report) {
  PlayerRobot* army = PlayerRobot::instance;
  // Without a current engine this key is absent, not null.
  if (Engine::hasCurrent()) report["timeScale"] = Time::timeScale();
  if (!army) {
    report["outcome"] = "running";
    // Mirrors the keys assigned below: one added only there would be missing, not null, without an
    // army.
    for (const char* k : {"robotSize", "rows", "distanceTravelled", "isReachedEnd", "isLevelFinished", "robotsDied",
                          "robotsExploded", "lowestTimeScale", "soldiersKilled", "tanksDestroyed", "barriersBurst"})
      report[k] = nullptr;
    return;
  }
  // Won and failed are both final; a level is won when the end was passed, whatever the count.
  report["outcome"] = army->isReachedEnd ? "won" : (army->isLevelFinished ? "failed" : "running");
  report["robotSize"] = army->robotSize;
  report["rows"] = army->rowsList.size();
  report["distanceTravelled"] = army->distanceTravelled;
  report["isReachedEnd"] = army->isReachedEnd;
  report["isLevelFinished"] = army->isLevelFinished;
  report["robotsDied"] = army->robotsDied;
  report["robotsExploded"] = army->robotsExploded;
  report["lowestTimeScale"] = army->lowestTimeScale;
  report["soldiersKilled"] = army->soldiersKilled;
  report["tanksDestroyed"] = army->tanksDestroyed;
  report["barriersBurst"] = army->barriersBurst;
}

}  // namespace bm
