#pragma once
// The blast that mines and tank shells share.
#include <vector>

#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/object.h"

namespace bm {

class Collider;

/// A blast centred on `centre`: every robot found within `radius` on the layers of `mask`
/// that is alive, not leaping and free to die has canDie cleared and is thrown away from the
/// centre (SingleRobotController::Explode), in the order the query returns them; the others,
/// and colliders without a robot unit, are left alone. `found` (the caller's working list) is
/// replaced by what the query returned.
void blastRobots(SceneObject& centre, float radius, LayerMask mask, std::vector<Ref<Collider>>& found);

}  // namespace bm
