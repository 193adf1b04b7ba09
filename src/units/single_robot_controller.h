#pragma once
// SingleRobotController: one robot, standing on the track as a stray robot or marching in a
// slot of one of the army's rows.
//
// A robot of the army hangs under its row's slot holder, so its row is the RowRobotController
// on its parent's parent and its slot is its local position. Its state lives in one-way flags
// (isDead, jump, jumped, isAddedToArmy; canDie only ever goes from true to false) and in
// routine handles.
#include <vector>

#include "platform/assets.h"
#include "platform/builtins.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace bm {

class Collider;
class RowRobotController;

class SingleRobotController : public Component {
 public:
  static constexpr const char* kTypeName = "SingleRobotController";
  /// MoveToPlaceAndScale has arrived once the robot is this close to its slot.
  static constexpr float kArrivalDistance = 0.01f;

  float speed = 5.f;  // move-into-place blend rate per second; also degrees turned per frame
  float distanceTravelled = 0.f;  // unused
  bool isDead = false;
  bool getTogether = false;  // unused
  float gatherForce = 10.f;  // unused
  float robotJumpDist = 10.f;  // unused
  LayerMask mask;  // unused
  bool jump = false;  // order to leap at targetSoldier
  std::vector<Ref<Collider>> soldiers;  // unused
  Ref<SceneObject> targetSoldier;
  bool jumped = false;
  Routine jumpCo;
  Ref<SceneObject> explosionParticle;  // impact effect
  Ref<Animator> _animator;             // taken from the robot's own object before its first frame
  bool canDie = true;                  // still free to be picked, shot or caught
  float forceAmount = 50.f;
  float upForce = 50.f;
  float forceAmountExplode = 50.f;
  float upForceExplode = 50.f;
  float randomForceMultiplier = 1.f;
  float prevX = 0.f;  // unused
  Vec3 previousPos{0.f};  // unused
  Routine startCo;  // the move-into-place routine, cleared when it arrives
  bool isAddedToArmy = false;
  MaterialRef deathMat;
  Ref<SkinnedMeshRenderer> _skinnedMeshRenderer;  // the body renderer
  bool attackToBarrier = false;
  Ref<SceneObject> barrier;
  Routine dieCo;
  Routine explodeCo;
  Ref<SceneObject> jumpParticle;  // leap effect

  static void describe(FieldList<SingleRobotController>& f);

  void onStart() override;
  void onUpdate() override;

  /// Glides the robot into the slot `pos` (a local position under its slot holder) and turns
  /// it to its parent's rotation, then enables its collider and clears startCo. `scale` is
  /// not used: the robot keeps its scale. Created, not started: the caller stores it in
  /// startCo and starts it on its own component.
  Routine MoveToPlaceAndScale(Vec3 pos, Vec3 scale);
  /// Waits one second of scaled time, then deactivates the robot.
  Routine SelfClose();

  /// The row whose slot holder is this robot's parent, or null when the robot is in no row.
  RowRobotController* row() const;

 private:
  friend struct ArmyTestAccess;
  /// Takes the robot out of its row's list and counts a free slot; hands a row that is left
  /// empty (or with 8 free slots) to the army's PopFromStack, after stopping this component's
  /// routines. A robot in no row has nothing to leave.
  void LeaveRow();
};

}  // namespace bm
