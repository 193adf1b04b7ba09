#include "enemies/mine.h"

#include "army/player_robot.h"
#include "enemies/blast.h"
#include "platform/physics/physics.h"

namespace bm {

void Mine::describe(FieldList<Mine>& f) {
  f.field("radius", &Mine::radius, atLeast(0))
      .field("mask", &Mine::mask)
      .field("robots", &Mine::robots)
      .field("particle", &Mine::particle)
      .field("explosionSound", &Mine::explosionSound)
      .field("spentMaterials", &Mine::spentMaterials);
}

void Mine::onTriggerEnter(Collider& other) {
  // Stray robots ("CollectableRobot") and anything else walk past an armed mine.
  if (!other.object()->compareTag("Robot")) return;
  if (auto* own = object()->getComponent<Collider>()) own->setEnabled(false);
  StartRoutine(Explode());
}

namespace {
/// Slow motion belongs to quiet stretches of the track: a fight sets its own pace.
bool armyIsCalm(const PlayerRobot* army) { return army && army->soldiers.empty() && army->tanks.empty(); }
}  // namespace

Routine Mine::Explode() {
  if (PlayerRobot* army = PlayerRobot::instance; armyIsCalm(army)) army->SlowDown(*this);

  SceneObject* self = object();
  if (particle) particle->setActive(true);
  if (explosionSound) explosionSound->Play();
  if (!spentMaterials.empty())
    if (auto* look = self->getComponent<MeshRenderer>()) look->materials = spentMaterials;
  blastRobots(*self, radius, mask, robots);

  co_await waitForSeconds(kSlowMotionHold);
  if (PlayerRobot* army = PlayerRobot::instance; armyIsCalm(army)) army->SpeedUp(*this);
}

}  // namespace bm
