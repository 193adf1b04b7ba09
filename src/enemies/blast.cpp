/*
 * Gathers the colliders inside a sphere into the caller's list, then explodes the robots among
 * them.
 */
#include "enemies/blast.h"

#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

void blastRobots(SceneObject& centre, float radius, LayerMask mask, std::vector<Ref<Collider>>& found) {
  found.clear();
  for (Collider* c : Physics::OverlapSphere(centre.position(), radius, mask)) found.emplace_back(c);
  for (const Ref<Collider>& entry : found) {
    Collider* c = entry;
    auto* unit = c ? c->object()->getComponent<SingleRobotController>() : nullptr;
    if (!unit || unit->isDead || unit->jump || !unit->canDie) continue;
    // Cleared before the call, so a unit found through two colliders is exploded only once.
    unit->canDie = false;
    unit->Explode(&centre);
  }
}

}  // namespace bm
