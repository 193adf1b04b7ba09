#pragma once
// RobotController: one robot of the older crowd scheme, a simulated rigid body that is a child
// of the crowd leader (PlayerController, player_controller.h).
//
// Every physics step it is pulled towards the leader by a force of `gatherForce` (when the
// leader asked for it and the player is not dragging). While the pointer is held its
// velocity follows the "Mouse X" axis instead: 100 world units per second sideways per unit
// of the axis, readings beyond 2.5 either way counting as no movement, and no forward or
// vertical speed. Sent at a soldier (`jump`, `targetSoldier`), it turns kinematic and leaps:
// 50 units per second towards a point above the soldier whose height is a quarter of the
// distance along z still to go, so that it rises at once and comes down onto the soldier,
// which it kills on landing, dying itself. A robot that bumps into a soldier kills it.
#include <vector>

#include "platform/animation.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/track.h"
#include "platform/track_path.h"

namespace bm {

class Collider;
class Rigidbody;

class RobotController : public Component {
 public:
  static constexpr const char* kTypeName = "RobotController";
  /// The gates' four operations once more; nothing reads this one.
  enum class Operations : int32_t { multiplication = 0, division = 1, addition = 2, subtraction = 3 };
  /// Axis readings beyond this, either way, give no sideways speed.
  static constexpr float kMaxAxis = 2.5f;
  /// Sideways speed per unit of the "Mouse X" axis, world units per second.
  static constexpr float kDragSpeed = 100.f;
  /// Rate of the velocity blend while dragging, per second (a 0.02 s step reaches the target).
  static constexpr float kDragBlend = 50.f;
  /// The leap's pace, world units per second of scaled time.
  static constexpr float kLeapPace = 50.f;

  Ref<Rigidbody> rb;        // its own rigid body, taken before its first frame
  Ref<Animator> _animator;  // its own animator ("Die"), taken before its first frame
  // Kept from when each robot ran the track itself; no behaviour reads them.
  Ref<TrackPath> trackPath;
  EndOfPath endOfPathInstruction = EndOfPath::Loop;
  float speed = 5.f;
  float distanceTravelled = 0.f;
  bool isDead = false;
  bool getTogether = false;             // pull in the next physics step (set by the leader every frame)
  float gatherForce = 10.f;             // newtons of the pull
  float robotJumpDist = 10.f;           // nothing reads it
  LayerMask mask;                       // nothing reads it
  bool jump = false;                    // sent at targetSoldier; cleared on landing
  std::vector<Ref<Collider>> soldiers;  // nothing reads it
  Ref<SceneObject> targetSoldier;
  bool jumped = false;                 // never set: a leap starts while it is false
  Routine jumpCo;                      // the leap, once started; never cleared
  Ref<SceneObject> explosionParticle;  // shown on landing
  bool dragging = false;               // the pointer is held: no pull

  static void describe(FieldList<RobotController>& f);

  void onStart() override;
  void onPhysicsStep() override;
  void onCollisionEnter(const Collision& collision) override;

  /// The robot dies: unless it is dead or leaping, it lowers its leader's count, leaves the
  /// crowd, turns kinematic, loses its collider and plays "Die".
  void Die();
  /// The leap onto targetSoldier; it ends by killing the soldier and the robot.
  Routine Leap();

 private:
  void takeParts();
  void steer();
};

}  // namespace bm
