#pragma once
// Mine: a one-shot hazard on the track. The first robot of the army (tag "Robot") that enters
// the mine's trigger collider sets it off: the mine disables that collider, so it goes off only
// once, and runs its Explode routine, which blows up every eligible robot within `radius`,
// shows `particle`, plays `explosionSound` and, when the army fights no soldiers or tanks,
// slows the game down for half a second of scaled time (PlayerRobot::SlowDown / SpeedUp, both
// owned by the mine). The mine object stays in the scene, spent.
#include <vector>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace bm {

class Collider;

class Mine : public Component {
 public:
  static constexpr const char* kTypeName = "Mine";
  /// Scaled seconds between the blast and the start of the time scale's way back to 1.
  static constexpr float kSlowMotionHold = 0.5f;

  float radius = 3.f;                 // blast radius around the mine's position, world units
  LayerMask mask;                     // layers searched for robots in the blast
  std::vector<Ref<Collider>> robots;  // what the blast found (working list)
  Ref<SceneObject> particle;          // explosion effect, activated when the mine goes off
  // Our own addition: the mine's blast sound ("explosion"), on a source of the mine's own (its
  // object or a child) so that it never cuts off the attack sounds of the level's sound player.
  Ref<AudioSource> explosionSound;
  // Ours too: the materials the mine's own renderer takes when it goes off (a spent mine must
  // not look armed); empty keeps its look.
  std::vector<MaterialRef> spentMaterials;

  static void describe(FieldList<Mine>& f);

  void onTriggerEnter(Collider& other) override;

  /// The blast: found robots with isDead and jump false and canDie true get canDie cleared and
  /// are exploded away from the mine's position; others are left alone. Runs on the mine.
  Routine Explode();
};

}  // namespace bm
