#pragma once
#include <nlohmann/json.hpp>

namespace bm {
/// The army's state under the run report's keys "outcome" ("running", "won" or "failed"),
/// "robotSize", "rows", "distanceTravelled", "isReachedEnd", "isLevelFinished" and
/// "timeScale". Without an army controller in the level the outcome is "running" and the
/// army's own keys are null.
void addArmyReport(nlohmann::json& report);
}  // namespace bm
