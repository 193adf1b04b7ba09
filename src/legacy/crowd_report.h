#pragma once
#include <nlohmann/json.hpp>

namespace bm {
/// The crowd leader's state under the run report's key "crowd": {"count", "robots" (its robot
/// children), "distanceTravelled"}; null in a level without a crowd leader.
void addCrowdReport(nlohmann::json& report);
}  // namespace bm
