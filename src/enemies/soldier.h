#pragma once
// Soldier: an enemy standing on or beside the track. When robots of the army (the layers of
// `mask`) come within `walkDistance` it walks towards them along one fixed world direction
// (+x with pX, else -x with nX, else -z); once the nearest one is closer than `shootDistance`
// it stops and runs one shooting cycle: aim for 0.4 s, shoot the nearest robot that can still
// die (a line from the gun to the robot for `lineTime`, the level's soldier shot sound), wait
// `shootWaitTime`, again while robots are in range. It dies when a robot leaps onto it, when
// the army runs it over, or through Die() from elsewhere; it dances once the level is over.
//
// SoldierCollectionParent: a group of soldiers, found by the army's soldier scan through the
// group's own collider; the army attacks its `soldiers` in list order.
//
// Times are seconds of scaled time; distances world units.
#include <vector>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/object.h"
#include "platform/renderers.h"
#include "platform/routine.h"

namespace bm {

class Collider;

class Soldier : public Component {
 public:
  static constexpr const char* kTypeName = "Soldier";
  /// Seconds of scaled time the soldier aims before each shot.
  static constexpr float kAimTime = 0.4f;

  LayerMask mask;                     // layers searched for robots ("Robot")
  Routine attackCo;                   // the shooting cycle: set once, never cleared (one cycle per life)
  Routine walkCo;                     // the walk while it runs
  std::vector<Ref<Collider>> robots;  // robots within walkDistance, refreshed every frame
  bool isDead = false;                // also set when a robot takes off to leap at it
  Ref<Animator> _animator;
  Ref<SceneObject> shootParticle;         // muzzle effect, on from a shot to the end of its wait
  float walkSpeed = 5.f;                  // clamp01(walkSpeed * frame time) units per frame
  float walkDistance = 30.f;              // radius of the robot scan
  float shootDistance = 10.f;             // the nearest robot closer than this starts the shooting
  float shootWaitTime = 10.f;             // wait after each shot
  Ref<SkinnedMeshRenderer> _skinnedMesh;  // the body: its first material becomes deathMat
  MaterialRef deathMat;
  bool pX = false;         // walk towards +x
  bool nX = false;         // walk towards -x (when pX is false); neither: towards -z
  bool z = false;          // unused
  Ref<LineRenderer> line;  // the shot: two points while a shot shows, none otherwise
  float lineWidth = 0.1f;
  float lineTime = 0.1f;
  // Ours: the source the soldier's death plays on, and whether it has died (counted once in
  // the army's soldiersKilled, however often Die is called).
  Ref<AudioSource> deathSound;
  bool died = false;

  static void describe(FieldList<Soldier>& f);

  void onStart() override;
  void onUpdate() override;

  /// Kills the soldier: isDead, every routine on it stopped, the shot line cleared, the death
  /// material and the "Die" flag.
  void Die();
  /// The index in robots of the robot to shoot: the nearest one that can still die and whose
  /// collider exists, entry 0 taken whatever its state; -1 when robots is empty or the army
  /// has no robot left.
  int FindNearestRobot() const;
  Routine Walk();
  Routine Attack();
  /// Shows the shot at `target` a frame later (from the line's own position to 1 unit above
  /// the target), plays the soldier shot sound, and clears it lineTime later.
  Routine LineCo(SceneObject* target);

 private:
  /// Distance to a robot of `robots`; a robot whose collider is gone is infinitely far.
  float distanceTo(const Ref<Collider>& robot) const;
};

class SoldierCollectionParent : public Component {
 public:
  static constexpr const char* kTypeName = "SoldierCollectionParent";
  std::vector<Ref<SceneObject>> soldiers;  // the group, in the order the army attacks them

  static void describe(FieldList<SoldierCollectionParent>& f);
  /// Every listed soldier is set and carries a Soldier and a collider.
  Result<> check() const;
};

}  // namespace bm
