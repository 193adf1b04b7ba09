/*
 * Writes the crowd leader's progress into the run report, or null when there is no leader.
 */
#include "legacy/crowd_report.h"

#include "legacy/player_controller.h"
#include "legacy/robot_controller.h"

namespace bm {

void addCrowdReport(nlohmann::json& report) {
  const PlayerController* leader = PlayerController::instance;
  if (!leader) {
    report["crowd"] = nullptr;
    return;
  }
  int robots = 0;
  // Counted afresh, so it can differ from count: a robot sent at a soldier is no longer a child.
  for (const SceneObject* child : leader->object()->children())
    if (child->getComponent<RobotController>()) ++robots;
  report["crowd"] = {{"count", leader->count}, {"robots", robots}, {"distanceTravelled", leader->distanceTravelled}};
}

}  // namespace bm
