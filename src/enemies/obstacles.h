#pragma once
// Obstacles: marks a hazard that kills any robot touching it. It has no fields and no
// behaviour: what makes an obstacle deadly is its object's tag "Obstacle", which the robot's
// own trigger handler reacts to (SingleRobotController::onTriggerEnter).
#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

class Obstacles : public Component {
 public:
  static constexpr const char* kTypeName = "Obstacles";
  static void describe(FieldList<Obstacles>&) {}
};

}  // namespace bm
