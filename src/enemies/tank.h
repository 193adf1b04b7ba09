#pragma once
// Tank: a stationary enemy beside the track. Once a robot of the army (the layers of `mask`)
// comes within `shootDistance` it fires for the rest of its life: every 2 seconds of scaled
// time it turns `gun` towards the army's front row and launches a clone of `bullet` from
// `bulletPoint` (a force of forceToBullet along the muzzle's forward axis, for one physics
// step), with the level's tank shot sound and, while the army fights no soldiers, slow
// motion that eases back after each shot. Robots leaping onto its tagged part (tag and layer
// "Tank", a child of the tank) each count one hit (Die); the hit that takes `count` to 0
// makes it a wreck: its children 0, 1 and 2 take the wreck materials and it stops firing.
//
// TankBullet: the shell. On its first collision it disables its collider, shows `particle`
// and throws every robot within `radius` that can still die away from itself.
#include <vector>

#include "platform/assets.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace bm {

class Collider;

class Tank : public Component {
 public:
  static constexpr const char* kTypeName = "Tank";
  /// Seconds of scaled time between two shots.
  static constexpr float kShotInterval = 2.f;

  LayerMask mask;                     // layers searched for robots ("Robot")
  Template bullet;                    // the shell template
  Ref<SceneObject> bulletPoint;       // the muzzle: shells start at its position, along its forward axis
  Ref<SceneObject> gun;               // the part turned towards the target before each shot
  bool attackLeft = false;            // aim at the first robot of the front row
  bool attackRight = false;           // else at its last robot; neither: at the row's slot holder
  Routine attackCo;                   // never set
  Routine walkCo;                     // the attack routine once started, never cleared: a tank starts firing once
  std::vector<Ref<Collider>> robots;  // what the range check saw when the attack started
  bool isDead = false;
  float forceToBullet = 3500.f;              // the launching force, applied for one physics step
  std::vector<MaterialRef> tank_01mats;      // wreck look of child 0's renderer
  std::vector<MaterialRef> tank_01_001mats;  // of child 1's
  std::vector<MaterialRef> tank_01_002mats;  // of child 2's
  Ref<SceneObject> shootParticle;            // muzzle effect, activated at every shot
  float shootDistance = 10.f;                // radius of the range check
  float shootWaitTime = 10.f;                // unused: shots are kShotInterval apart
  bool pX = false;                           // unused
  bool nX = false;                           // unused
  bool z = false;                            // unused
  int count = 5;                             // hits left; the hit that makes it exactly 0 destroys the tank
  // Ours: the sources a hit that leaves the tank standing and its destruction play on.
  Ref<AudioSource> hitSound;
  Ref<AudioSource> wreckSound;

  static void describe(FieldList<Tank>& f);

  void onUpdate() override;
  /// One hit (see above). Hits after the wreck only count further down.
  void Die();
  Routine Attack();

 private:
  /// The front row's robot or slot holder to aim at; null when there is none.
  SceneObject* chooseTarget() const;
  void fireAt(const SceneObject& target);
};

class TankBullet : public Component {
 public:
  static constexpr const char* kTypeName = "TankBullet";
  Ref<SceneObject> particle;          // explosion effect
  float radius = 3.f;                 // blast radius, world units
  LayerMask mask;                     // layers searched for robots in the blast
  std::vector<Ref<Collider>> robots;  // what the blast found (working list)
  // Ours: the shell's look, hidden when it bursts (the shell object itself stays in the level).
  Ref<SceneObject> look;

  static void describe(FieldList<TankBullet>& f);

  void onCollisionEnter(const Collision& collision) override;
};

}  // namespace bm
