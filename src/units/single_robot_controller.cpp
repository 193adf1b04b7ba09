#include "units/single_robot_controller.h"

#include <cmath>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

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
      .field("upForceExplode", &SingleRobotController::upForceExplode)
      .field("randomForceMultiplier", &SingleRobotController::randomForceMultiplier)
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
      .field("jumpParticle", &SingleRobotController::jumpParticle);
}

void SingleRobotController::onStart() { _animator = object()->getComponent<Animator>(); }

void SingleRobotController::onUpdate() {
  // At the end of a level every robot that is still free stands idle, stray robots included.
  // Taking up a leap order (jump set by the attack orders) joins this step with the leap.
  if (canDie) {
    PlayerRobot* army = PlayerRobot::instance;
    if (army && army->isLevelFinished && _animator) _animator->SetBool("Idle", true);
  }
}

RowRobotController* SingleRobotController::row() const {
  SceneObject* p = object()->parent();
  SceneObject* pp = p ? p->parent() : nullptr;
  return pp ? pp->getComponent<RowRobotController>() : nullptr;
}

void SingleRobotController::LeaveRow() {
  RowRobotController* r = row();
  if (!r) return;
  SceneObject* self = object();
  for (auto it = r->robots.begin(); it != r->robots.end(); ++it) {
    if (it->get() == self) {
      r->robots.erase(it);
      ++r->deadRobotCount;
      break;
    }
  }
  if (r->deadRobotCount == PlayerRobot::kRowSlots || r->robots.empty()) {
    StopAllRoutines();
    if (PlayerRobot* army = PlayerRobot::instance) army->PopFromStack(r);
  }
}

namespace {
/// `from` turned towards `to` by at most `maxDegrees`.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float d = std::fabs(glm::dot(from, to));
  if (d >= 1.f) return to;
  const float angle = glm::degrees(2.f * std::acos(d));
  if (angle <= maxDegrees) return to;
  return glm::slerp(from, to, maxDegrees / angle);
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

}  // namespace bm
