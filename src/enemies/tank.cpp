#include "enemies/tank.h"

#include <cmath>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "enemies/blast.h"
#include "enemies/sound_manager.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace bm {

void Tank::describe(FieldList<Tank>& f) {
  f.field("mask", &Tank::mask)
      .field("bullet", &Tank::bullet)
      .field("bulletPoint", &Tank::bulletPoint, kRequired)
      .field("gun", &Tank::gun, kRequired)
      .field("attackLeft", &Tank::attackLeft)
      .field("attackRight", &Tank::attackRight)
      .field("attackCo", &Tank::attackCo)
      .field("walkCo", &Tank::walkCo)
      .field("robots", &Tank::robots)
      .field("isDead", &Tank::isDead)
      .field("forceToBullet", &Tank::forceToBullet)
      .field("tank_01mats", &Tank::tank_01mats)
      .field("tank_01_001mats", &Tank::tank_01_001mats)
      .field("tank_01_002mats", &Tank::tank_01_002mats)
      .field("shootParticle", &Tank::shootParticle)
      .field("shootDistance", &Tank::shootDistance, atLeast(0))
      .field("shootWaitTime", &Tank::shootWaitTime)
      .field("pX", &Tank::pX)
      .field("nX", &Tank::nX)
      .field("z", &Tank::z)
      .field("count", &Tank::count)
      .field("hitSound", &Tank::hitSound)
      .field("wreckSound", &Tank::wreckSound)
      .operation("Die", &Tank::Die);
}

void Tank::onUpdate() {
  PlayerRobot* army = PlayerRobot::instance;
  if (isDead || (army && army->isLevelFinished)) return;
  std::vector<Collider*> found = Physics::OverlapSphere(object()->position(), shootDistance, mask);
  if (found.empty() || walkCo || attackCo) return;
  robots.assign(found.begin(), found.end());
  walkCo = Attack();
  StartRoutine(walkCo);
}

SceneObject* Tank::chooseTarget() const {
  PlayerRobot* army = PlayerRobot::instance;
  if (!army || army->rowsList.empty()) return nullptr;
  RowRobotController* front = army->rowsList.front();
  if (!front) return nullptr;
  if (attackLeft) return front->robots.empty() ? nullptr : front->robots.front().get();
  if (attackRight) return front->robots.empty() ? nullptr : front->robots.back().get();
  return front->slotHolder();
}

void Tank::fireAt(const SceneObject& target) {
  // Only the heading counts; a target straight above or below keeps the gun where it is.
  if (SceneObject* g = gun)
    if (auto facing = headingAlong(target.position() - object()->position())) g->setRotation(*facing);
  if (SceneObject* muzzle = bulletPoint; muzzle && bullet) {
    SceneObject* shell = object()->engine().instantiate(bullet, muzzle->position(), muzzle->rotation());
    if (auto* body = shell->getComponent<Rigidbody>())
      body->AddForce(shell->forward() * forceToBullet, ForceMode::Force);
  }
  if (shootParticle) shootParticle->setActive(true);
  if (SoundManager* sounds = SoundManager::instance) sounds->TankSound();
}

Routine Tank::Attack() {
  while (!isDead) {
    // The target comes first: a tank that falls silent for want of one (no front row, or no
    // robot where it aims) must not leave the game slowed down for good.
    SceneObject* target = chooseTarget();
    if (!target) co_return;
    // A fight with soldiers sets its own pace; otherwise each shot slows the game down.
    if (PlayerRobot* army = PlayerRobot::instance; army && army->soldiers.empty()) army->SlowDown(*this);
    fireAt(*target);
    co_await waitForSeconds(kShotInterval);
    if (PlayerRobot* army = PlayerRobot::instance; army && army->soldiers.empty()) army->SpeedUp(*this);
  }
}

void Tank::Die() {
  --count;
  if (count != 0) {
    if (count > 0 && hitSound) hitSound->Play();
    return;
  }
  isDead = true;
  const std::vector<MaterialRef>* wreck[] = {&tank_01mats, &tank_01_001mats, &tank_01_002mats};
  SceneObject* self = object();
  for (int i = 0; i < 3 && i < self->childCount(); ++i)
    if (auto* look = self->child(i)->getComponent<MeshRenderer>()) look->materials = *wreck[i];
  const bool wasFiring = walkCo.running();
  if (walkCo) StopRoutine(walkCo);
  if (wreckSound) wreckSound->Play();
  PlayerRobot* army = PlayerRobot::instance;
  if (!army) return;
  ++army->tanksDestroyed;
  // Stopped during its wait between shots, the tank never eases the game back up itself: the
  // army does, unless a fight still holds the slow motion.
  if (wasFiring && army->soldiers.empty() && army->tanks.empty()) army->SpeedUp(*army);
}

void TankBullet::describe(FieldList<TankBullet>& f) {
  f.field("particle", &TankBullet::particle)
      .field("radius", &TankBullet::radius, atLeast(0))
      .field("mask", &TankBullet::mask)
      .field("robots", &TankBullet::robots)
      .field("look", &TankBullet::look);
}

void TankBullet::onCollisionEnter(const Collision&) {
  SceneObject* self = object();
  Collider* own = self->getComponent<Collider>();
  if (own && !own->enabled()) return;
  if (own) own->setEnabled(false);
  if (look) look->setActive(false);
  if (particle) particle->setActive(true);
  blastRobots(*self, radius, mask, robots);
}

}  // namespace bm
