#pragma once
#include <nlohmann/json.hpp>

namespace bm {
/// The army's state under the run report's keys "outcome" ("running", "won" or "failed"),
/// "robotSize", "rows", "distanceTravelled", "isReachedEnd", "isLevelFinished", "timeScale"
/// (at the end), "lowestTimeScale" (the lowest any frame of the level ran at), "robotsDied"
/// and "robotsExploded" (robots the army lost where they stood and to blasts). Without an army controller in the level
/// the outcome is "running" and the army's own keys are null.
void addArmyReport(nlohmann::json& report);
}  // namespace bm
