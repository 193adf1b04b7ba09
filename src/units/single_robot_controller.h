#pragma once
// SingleRobotController: one robot, standing on the track as a stray robot or marching in a
// slot of one of the army's rows.
//
// A robot of the army hangs under its row's slot holder, so its row is the RowRobotController
// on its parent's parent and its slot is its local position. Its state lives in one-way flags
// (isDead, jump, jumped, isAddedToArmy; canDie only ever goes from true to false) and in
// routine handles.
//
// A robot leaves the fight in one of three ways, each a routine on the robot itself, so that
// deactivating the robot ends it: the attack leap (Jump, taken up in the robot's frame once
// `jump` is set), death where it stands (Die) and being thrown by a blast (Explode). Each takes
// the robot out of its row and off the army's count (a robot in no row has neither), marks it
// dead, gives it the death look and closes it through SelfClose: one second after the leap
// arrives, one frame and one second after a death or an explosion begins.
#include <vector>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/renderers.h"
#include "platform/routine.h"

namespace bm {

class Collider;
class PlayerRobot;
class RowRobotController;

class SingleRobotController : public Component {
 public:
  static constexpr const char* kTypeName = "SingleRobotController";
  /// MoveToPlaceAndScale has arrived once the robot is this close to its slot.
  static constexpr float kArrivalDistance = 0.01f;
  /// The leap: pace in world units per second of scaled time; arrival distance; height of the
  /// target point per unit of remaining distance along z; extra height over a tank or a barrier.
  static constexpr float kLeapPace = 50.f;
  static constexpr float kLeapArrivalDistance = 0.01f;
  static constexpr float kArcFactor = 0.25f;
  static constexpr float kTankHeight = 0.87f;
  static constexpr float kBarrierHeight = 1.67f;
  /// Multiplies forceAmount in the push a leap gives a barrier's parts.
  static constexpr float kBarrierPushFactor = 5.f;

  // Members go by size, so that they leave no holes; the description (describe) gives the
  // order of the fields in level files and dumps.
  float speed = 5.f;                  // move-into-place blend rate per second; also degrees turned per frame
  float distanceTravelled = 0.f;      // unused
  float gatherForce = 10.f;           // unused
  float robotJumpDist = 10.f;         // unused
  LayerMask mask;                     // unused
  float forceAmount = 50.f;           // barrier push: speed along the push direction, times 5 (units/s)
  float upForce = 50.f;               // barrier push: upward speed added (units/s)
  float forceAmountExplode = 50.f;    // blast: speed per unit of offset from the blast centre (1/s)
  float upForceExplode = 50.f;        // blast: upward speed, and the bound of the sideways parts (units/s)
  float randomForceMultiplier = 1.f;  // blast: factor on the sideways random parts
  float tumbleSpeed = 0.f;            // ours: blast spin about a random level axis, at most this (rad/s)
  float prevX = 0.f;                  // unused
  Vec3 previousPos{0.f};              // unused
  bool isDead = false;
  bool getTogether = false;  // unused
  bool jump = false;         // order to leap at targetSoldier (set by orderLeap)
  bool jumped = false;
  bool canDie = true;  // still free to be picked, shot or caught
  bool isAddedToArmy = false;
  bool attackToBarrier = false;
  std::vector<Ref<Collider>> soldiers;  // unused
  Ref<SceneObject> targetSoldier;
  Ref<SceneObject> explosionParticle;             // impact effect
  Ref<Animator> _animator;                        // taken from the robot's own object before its first frame
  Ref<SkinnedMeshRenderer> _skinnedMeshRenderer;  // the body renderer
  Ref<SceneObject> barrier;
  Ref<SceneObject> jumpParticle;  // leap effect
  // Ours: what shows a player that a stray robot can be collected (a ring on the ground beside
  // it); switched off when the robot joins the army or dies.
  Ref<SceneObject> marker;
  MaterialRef deathMat;
  Routine jumpCo;
  Routine startCo;  // the move-into-place routine, cleared when it arrives
  Routine dieCo;
  Routine explodeCo;

  static void describe(FieldList<SingleRobotController>& f);

  void onStart() override;
  /// Stands idle once the level is over (while still free); takes up a leap order: stops the
  /// glide into the slot, moves to layer 0, leaves the row (counted off), detaches and starts
  /// Jump into jumpCo. With neither to do it switches its per-frame call off: orderLeap and
  /// the army's end of the level (PlayerRobot::wakeRobots) switch it on again.
  void onUpdate() override;
  /// Sets jump: the robot takes the order up in its next per-frame call.
  void orderLeap();
  /// A robot of the army (isAddedToArmy) that touches a stray robot (tag "CollectableRobot")
  /// hands it to the army's collectStray. Then, independently, a collider tagged "Obstacle"
  /// kills the robot (canDie cleared, Die()); a leaping robot refuses to die and flies on.
  void onTriggerEnter(Collider& other) override;

  /// Glides the robot into the slot `pos` (a local position under its slot holder) and turns
  /// it to its parent's rotation, then enables its collider and clears startCo. `scale` is
  /// not used: the robot keeps its scale. Created, not started: the caller stores it in
  /// startCo and starts it on its own component.
  Routine MoveToPlaceAndScale(Vec3 pos, Vec3 scale);
  /// Waits one second of scaled time, then deactivates the robot.
  Routine SelfClose();

  /// The leap onto targetSoldier, in an arc: each frame the robot moves at most kLeapPace *
  /// frame time towards (target.x, kArcFactor * |target.z - robot.z| + extra height, target.z),
  /// recomputed from the target's current position (so it follows a moving target); at the
  /// first test the factor is 1. On arrival (within kLeapArrivalDistance) the target takes the
  /// hit (hitLeapTarget), the impact effect shows, the collider goes off, the robot is drawn
  /// dead and closes a second later. A target that is gone leaves the robot heading for the
  /// last point it had (a leap without a target arrives where it is).
  Routine Jump();
  /// Death where the robot stands. Refused while dieCo is set or once a leap was ordered or
  /// taken up; otherwise stops the glide into the slot and starts DieRoutine into dieCo (its
  /// first step runs before Die returns).
  void Die();
  /// A robot already dead (or ordered to leap) is only closed once more, a frame later.
  /// Otherwise: counted off, out of its row, canDie cleared, drawn with deathMat, detached,
  /// isDead set, collider off, "Die" or "DieRight", the army's death sound; closed one frame
  /// and one second later.
  Routine DieRoutine();
  /// Thrown by a blast centred on `mine` (its world position). Refused like Die, for explodeCo.
  void Explode(SceneObject* mine);
  /// As DieRoutine up to isDead, then: the collider turns solid (and stays on), the death
  /// animation, the body goes simulated with gravity and interpolation, and takes the velocity
  /// change (o.x * forceAmountExplode + r1 * randomForceMultiplier, o.y * forceAmountExplode +
  /// upForceExplode, o.z * forceAmountExplode + r2 * randomForceMultiplier) in the robot's own
  /// axes, o being the offset from the blast centre and r1, r2 uniform in +-upForceExplode;
  /// then a spin of up to tumbleSpeed about the x and z axes (drawn after r1 and r2).
  Routine ExplodeRoutine(SceneObject* mine);

  /// The row whose slot holder is this robot's parent, or null when the robot is in no row.
  RowRobotController* row() const;

 private:
  friend struct ArmyTestAccess;
  /// Takes the robot out of its row's list and counts a free slot; hands a row that is left
  /// empty (or with 8 free slots) to the army's PopFromStack, after stopping the robot's glide
  /// into its slot (startCo). Routines running on the robot itself (a death, an explosion) go
  /// on. A robot in no row has nothing to leave: false.
  bool LeaveRow();
  /// Stops the glide into the slot (startCo keeps its value).
  void stopGlide();
  /// One robot fewer in the army: robotSize, the count label and, unless null, `tally`.
  static void countOff(int PlayerRobot::*tally);
  /// The steps a death and an explosion share: counted off (by `tally`) and out of its row
  /// when in one, canDie cleared, drawn with deathMat, detached, isDead set.
  void leaveFight(int PlayerRobot::*tally);
  /// "Die" or "DieRight", drawn at random.
  void playDeathAnimation();
  /// The point the leap heads for, with `factor` height per unit of remaining distance along z.
  Vec3 leapPoint(const SceneObject& target, float factor) const;
  /// What the leap does to its target at take-off and at arrival; the one place that knows the
  /// kinds of target: a soldier ("Soldier") is marked dead at take-off and killed on arrival, a
  /// tank's tagged part ("Tank") gives the Tank on its parent one hit on arrival; a barrier is
  /// pushed apart after the robot's own arrival steps; anything else takes no hit.
  enum class LeapMoment { TakeOff, Arrival };
  void reachLeapTarget(SceneObject* target, LeapMoment moment);
  /// Pushes each part of `barrier` away from the army and upwards. The first push a barrier
  /// takes counts it burst and plays the AudioSource on the barrier's own object, if any.
  void pushBarrierApart();
};

}  // namespace bm
