#include "units/single_robot_controller.h"

#include <cmath>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "enemies/soldier.h"
#include "enemies/tank.h"
#include "platform/assert.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/random.h"

namespace bm {

void SingleRobotController::describe(FieldList<SingleRobotController>& f) {
  f.field("speed", &SingleRobotController::speed)
      .field("distanceTravelled", &SingleRobotController::distanceTravelled)
      .field("isDead", &SingleRobotController::isDead)
      .field("getTogether", &SingleRobotController::getTogether)
      .field("gatherForce", &SingleRobotController::gatherForce)
      .field("robotJumpDist", &SingleRobotController::robotJumpDist)
      .field("mask", &SingleRobotController::mask)
      .field("jump", &SingleRobotController::jump)
      .field("soldiers", &SingleRobotController::soldiers)
      .field("targetSoldier", &SingleRobotController::targetSoldier)
      .field("jumped", &SingleRobotController::jumped)
      .field("jumpCo", &SingleRobotController::jumpCo)
      .field("explosionParticle", &SingleRobotController::explosionParticle)
      .field("_animator", &SingleRobotController::_animator)
      .field("canDie", &SingleRobotController::canDie)
      .field("forceAmount", &SingleRobotController::forceAmount)
      .field("upForce", &SingleRobotController::upForce)
      .field("forceAmountExplode", &SingleRobotController::forceAmountExplode)
      .field("upForceExplode", &SingleRobotController::upForceExplode, atLeast(0))
      .field("randomForceMultiplier", &SingleRobotController::randomForceMultiplier)
      .field("tumbleSpeed", &SingleRobotController::tumbleSpeed, atLeast(0))
      .field("prevX", &SingleRobotController::prevX)
      .field("previousPos", &SingleRobotController::previousPos)
      .field("startCo", &SingleRobotController::startCo)
      .field("isAddedToArmy", &SingleRobotController::isAddedToArmy)
      .field("deathMat", &SingleRobotController::deathMat)
      .field("_skinnedMeshRenderer", &SingleRobotController::_skinnedMeshRenderer)
      .field("attackToBarrier", &SingleRobotController::attackToBarrier)
      .field("barrier", &SingleRobotController::barrier)
      .field("dieCo", &SingleRobotController::dieCo)
      .field("explodeCo", &SingleRobotController::explodeCo)
      .field("jumpParticle", &SingleRobotController::jumpParticle)
      .field("marker", &SingleRobotController::marker);
}

void SingleRobotController::onStart() { _animator = object()->getComponent<Animator>(); }

void SingleRobotController::onUpdate() {
  // At the end of a level every robot that is still free stands idle, stray robots included.
  PlayerRobot* army = PlayerRobot::instance;
  const bool finished = army && army->isLevelFinished;
  if (canDie && finished && _animator) _animator->SetBool("Idle", true);
  if (jumped || !jump) {
    // Nothing to do until a leap is ordered or the level ends: 10,000 idle robots cost no
    // per-frame calls.
    if (!finished) setUpdateCalls(false);
    return;
  }
  jumped = true;
  if (jumpCo) return;
  stopGlide();
  SceneObject* self = object();
  self->setLayer(0);  // scans of the "Robot" layer (mines, shells, soldiers) no longer find it
  // The leap counts the robot off here rather than in its first step: only here is it known
  // whether the robot stood in a row, and a robot in no row was never counted.
  if (LeaveRow()) countOff(nullptr);
  self->setParent(nullptr);
  jumpCo = Jump();
  StartRoutine(jumpCo);
}

void SingleRobotController::orderLeap() {
  jump = true;
  setUpdateCalls(true);
}

void SingleRobotController::onTriggerEnter(Collider& other) {
  // A robot of the army that touches a stray robot brings it in; the army lists it once, even
  // when the army's own trigger or another robot touched it in the same step.
  if (isAddedToArmy && other.object()->compareTag("CollectableRobot"))
    if (auto* stray = other.object()->getComponent<SingleRobotController>())
      if (PlayerRobot* army = PlayerRobot::instance) army->collectStray(*stray);
  if (other.object()->compareTag("Obstacle")) {
    canDie = false;
    Die();
  }
}

RowRobotController* SingleRobotController::row() const {
  SceneObject* p = object()->parent();
  SceneObject* pp = p ? p->parent() : nullptr;
  return pp ? pp->getComponent<RowRobotController>() : nullptr;
}

bool SingleRobotController::LeaveRow() {
  RowRobotController* r = row();
  if (!r) return false;
  SceneObject* self = object();
  for (auto it = r->robots.begin(); it != r->robots.end(); ++it) {
    if (it->get() == self) {
      r->robots.erase(it);
      ++r->deadRobotCount;
      break;
    }
  }
  if (r->deadRobotCount == PlayerRobot::kRowSlots || r->robots.empty()) {
    // Only the glide into the slot goes: a death or explosion running on the robot must still
    // close it, or the last robot of a row would lie in the level for good.
    stopGlide();
    if (PlayerRobot* army = PlayerRobot::instance) army->PopFromStack(r);
  }
  return true;
}

void SingleRobotController::stopGlide() {
  // The glide runs on the component that placed the robot; stopping through the handle
  // reaches it there.
  if (startCo) StopRoutine(startCo);
}

namespace {
/// `from` turned towards `to` by at most `maxDegrees`.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float d = std::fabs(glm::dot(from, to));
  if (d >= 1.f) return to;
  const float angle = glm::degrees(2.f * acosOf(d));
  if (angle <= maxDegrees) return to;
  return slerp(from, to, maxDegrees / angle);
}
}  // namespace

Routine SingleRobotController::MoveToPlaceAndScale(Vec3 pos, Vec3 /*scale*/) {
  // Runs on the component that placed the robot (a row or the army); the reference guards
  // against this robot being destroyed while that component lives on.
  Ref<SingleRobotController> self(this);
  isAddedToArmy = true;
  SceneObject* parent = object()->parent();
  const Quat toAngle = parent ? parent->rotation() : Quat(1.f, 0.f, 0.f, 0.f);
  while (true) {
    SceneObject* o = object();
    const Vec3 local = o->localPosition();
    if (glm::distance(local, pos) > kArrivalDistance && !jumped) {
      o->setLocalPosition(local + (pos - local) * clamp01(speed * Time::deltaTime()));
      const Quat now = o->rotation();
      if (now != toAngle) o->setRotation(rotateTowards(now, toAngle, speed));
      co_await waitNextFrame();
      if (!self) co_return;
      continue;
    }
    if (!jumped) o->setLocalPosition(pos);
    o->setRotation(toAngle);
    if (auto* c = o->getComponent<Collider>()) c->setEnabled(true);
    startCo = Routine{};
    co_return;
  }
}

Routine SingleRobotController::SelfClose() {
  co_await waitForSeconds(1.f);
  object()->setActive(false);
}

// ---- leaving the fight ---------------------------------------------------------------------

void SingleRobotController::countOff(int PlayerRobot::*tally) {
  PlayerRobot* army = PlayerRobot::instance;
  if (!army) return;
  --army->robotSize;
  army->UpdateRobotSizeText();
  if (tally) ++(army->*tally);
}

void SingleRobotController::leaveFight(int PlayerRobot::*tally) {
  if (LeaveRow()) countOff(tally);
  if (marker) marker->setActive(false);
  canDie = false;
  if (_skinnedMeshRenderer) _skinnedMeshRenderer->materials = {deathMat};
  object()->setParent(nullptr);
  isDead = true;
}

void SingleRobotController::playDeathAnimation() {
  const bool right = Random::range(0, 2) == 1;
  if (_animator) _animator->SetBool(right ? "DieRight" : "Die", true);
}

void SingleRobotController::Die() {
  if (dieCo || jump || jumped) return;
  stopGlide();
  dieCo = DieRoutine();
  StartRoutine(dieCo);
}

Routine SingleRobotController::DieRoutine() {
  if (!isDead && !jump) {
    leaveFight(&PlayerRobot::robotsDied);
    if (auto* c = object()->getComponent<Collider>()) c->setEnabled(false);
    playDeathAnimation();
    if (PlayerRobot* army = PlayerRobot::instance; army && army->deathSound) army->deathSound->Play();
  }
  co_await waitNextFrame();
  StartRoutine(SelfClose());
}

void SingleRobotController::Explode(SceneObject* mine) {
  BM_ASSERT(mine, "a blast needs a centre");
  if (explodeCo || jump || jumped) return;
  stopGlide();
  explodeCo = ExplodeRoutine(mine);
  StartRoutine(explodeCo);
}

Routine SingleRobotController::ExplodeRoutine(SceneObject* mine) {
  // The first step runs inside Explode, while the blast centre certainly exists.
  if (!isDead && !jump) {
    leaveFight(&PlayerRobot::robotsExploded);
    SceneObject* self = object();
    if (auto* c = self->getComponent<Collider>()) c->isTrigger = false;  // it lands on the ground
    playDeathAnimation();
    if (auto* body = self->getComponent<Rigidbody>()) {
      body->isKinematic = false;
      body->useGravity = true;
      body->interpolation = Interpolation::Interpolate;
      // A robot right on the blast centre has a zero offset and is thrown straight up (plus
      // the sideways draws): nothing here divides by the offset's length.
      const Vec3 o = self->position() - mine->position();
      const float r1 = Random::range(-upForceExplode, upForceExplode);
      const float r2 = Random::range(-upForceExplode, upForceExplode);
      body->AddRelativeForce(
          {o.x * forceAmountExplode + r1 * randomForceMultiplier, o.y * forceAmountExplode + upForceExplode,
           o.z * forceAmountExplode + r2 * randomForceMultiplier},
          ForceMode::VelocityChange);
      // The push acts on the centre of mass and would throw the robot upright; a thrown robot
      // should tumble. Drawn after the push's own numbers, so those stay as they are.
      if (tumbleSpeed > 0.f) {
        const float wx = Random::range(-tumbleSpeed, tumbleSpeed);
        const float wz = Random::range(-tumbleSpeed, tumbleSpeed);
        body->setAngularVelocity(self->rotation() * Vec3(wx, 0.f, wz));
      }
    }
  }
  co_await waitNextFrame();
  StartRoutine(SelfClose());
}

// ---- the leap ----------------------------------------------------------------------------------

Vec3 SingleRobotController::leapPoint(const SceneObject& target, float factor) const {
  const Vec3 at = target.position();
  const float extra = attackToBarrier ? kBarrierHeight : (target.compareTag("Tank") ? kTankHeight : 0.f);
  // A world height: the target's own height is not used.
  return {at.x, factor * std::fabs(at.z - object()->position().z) + extra, at.z};
}

Routine SingleRobotController::Jump() {
  canDie = false;
  isDead = true;
  reachLeapTarget(targetSoldier, LeapMoment::TakeOff);
  if (PlayerRobot* army = PlayerRobot::instance; army && army->leapSound) army->leapSound->Play();
  Vec3 desiredPosition = targetSoldier ? leapPoint(*targetSoldier, 1.f) : object()->position();
  while (glm::distance(object()->position(), desiredPosition) > kLeapArrivalDistance) {
    if (jumpParticle) jumpParticle->setActive(true);
    if (SceneObject* target = targetSoldier) desiredPosition = leapPoint(*target, kArcFactor);
    object()->setPosition(moveTowards(object()->position(), desiredPosition, kLeapPace * Time::deltaTime()));
    co_await waitNextFrame();
  }
  reachLeapTarget(targetSoldier, LeapMoment::Arrival);
  if (explosionParticle) explosionParticle->setActive(true);
  if (auto* c = object()->getComponent<Collider>()) c->setEnabled(false);
  if (_skinnedMeshRenderer) _skinnedMeshRenderer->materials = {deathMat};
  playDeathAnimation();
  if (attackToBarrier) pushBarrierApart();
  StartRoutine(SelfClose());
}

void SingleRobotController::reachLeapTarget(SceneObject* target, LeapMoment moment) {
  // A barrier is pushed apart after the robot's own arrival steps (pushBarrierApart); a plain
  // object takes no hit.
  if (!target) return;
  if (target->compareTag("Soldier")) {
    if (auto* soldier = target->getComponent<Soldier>()) {
      // Marked at take-off: the soldier stops walking and shoots no new cycle; killed on arrival.
      if (moment == LeapMoment::TakeOff)
        soldier->isDead = true;
      else
        soldier->Die();
    }
  } else if (target->compareTag("Tank") && moment == LeapMoment::Arrival) {
    if (SceneObject* hull = target->parent())
      if (auto* tank = hull->getComponent<Tank>()) tank->Die();
  }
}

void SingleRobotController::pushBarrierApart() {
  SceneObject* b = barrier;
  PlayerRobot* army = PlayerRobot::instance;
  if (!b || !army) return;
  // A barrier right on the army gives no direction: its parts only fly up.
  const Vec3 away = b->position() - army->object()->position();
  const float len = glm::length(away);
  const Vec3 d = len > 0.f ? away / len : Vec3(0.f);
  const float push = forceAmount * kBarrierPushFactor;
  bool burst = false;
  for (int i = 0; i < b->childCount(); ++i) {
    Rigidbody* part = b->child(i)->getComponent<Rigidbody>();
    if (!part) continue;
    // A part already flying was burst by an earlier robot: this one only adds to its push.
    burst = burst || part->isKinematic;
    part->isKinematic = false;
    part->AddForce({d.x * push, d.y * push + upForce, d.z * push}, ForceMode::VelocityChange);
  }
  if (!burst) return;
  ++army->barriersBurst;
  if (auto* sound = b->getComponent<AudioSource>()) sound->Play();
}

}  // namespace bm
