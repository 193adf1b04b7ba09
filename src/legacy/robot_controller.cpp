#include "legacy/robot_controller.h"

#include <algorithm>
#include <cmath>

#include "enemies/soldier.h"
#include "legacy/player_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/physics/physics.h"

namespace bm {

void RobotController::describe(FieldList<RobotController>& f) {
  f.field("rb", &RobotController::rb)
      .field("_animator", &RobotController::_animator)
      .field("trackPath", &RobotController::trackPath)
      .field("endOfPathInstruction", &RobotController::endOfPathInstruction)
      .field("speed", &RobotController::speed)
      .field("distanceTravelled", &RobotController::distanceTravelled)
      .field("isDead", &RobotController::isDead)
      .field("getTogether", &RobotController::getTogether)
      .field("gatherForce", &RobotController::gatherForce)
      .field("robotJumpDist", &RobotController::robotJumpDist)
      .field("mask", &RobotController::mask)
      .field("jump", &RobotController::jump)
      .field("soldiers", &RobotController::soldiers)
      .field("targetSoldier", &RobotController::targetSoldier)
      .field("jumped", &RobotController::jumped)
      .field("jumpCo", &RobotController::jumpCo)
      .field("explosionParticle", &RobotController::explosionParticle)
      .field("dragging", &RobotController::dragging)
      .operation("Die", &RobotController::Die);
}

void RobotController::takeParts() {
  rb = object()->getComponent<Rigidbody>();
  _animator = object()->getComponent<Animator>();
}

void RobotController::onStart() { takeParts(); }

void RobotController::onPhysicsStep() {
  // A robot cloned during a frame meets a physics step before its first frame.
  if (!rb) takeParts();
  SceneObject* self = object();
  SceneObject* leader = self->parent();
  if (getTogether && !isDead && !jump && leader && !dragging) {
    getTogether = false;
    const Vec3 towards = leader->position() - self->position();
    // A robot right on the leader has no direction to be pulled in.
    if (glm::dot(towards, towards) > 0.f)
      if (Rigidbody* body = rb) body->AddForce(glm::normalize(towards) * gatherForce, ForceMode::Force);
  }
  if (jump) {
    if (!jumpCo) {
      if (Rigidbody* body = rb) body->isKinematic = true;
      jumpCo = Leap();
      StartRoutine(jumpCo);
    }
    return;  // a leaping robot is not steered
  }
  steer();
}

void RobotController::steer() {
  if (Input::pointerHeld()) {
    dragging = true;
    float a = Input::axis("Mouse X");
    if (a > kMaxAxis) a = 0.f;
    if (a < -kMaxAxis)
      a = 0.f;
    else
      a *= kDragSpeed;
    if (Rigidbody* body = rb) {
      const Vec3 v = body->velocity();
      const Vec3 wanted(a, 0.f, 0.f);
      body->setVelocity(v + (wanted - v) * std::clamp(kDragBlend * Time::deltaTime(), 0.f, 1.f));
    }
  }
  if (!Input::pointerHeld()) dragging = false;
}

Routine RobotController::Leap() {
  // Without its soldier (gone before the landing) the robot heads for the last place it saw
  // it; without one at all, it lands where it is.
  Ref<SceneObject> target = targetSoldier;
  Vec3 seen = target ? target->position() : object()->position();
  auto goalAt = [&](float heightShare) {
    return Vec3(seen.x, heightShare * std::fabs(seen.z - object()->position().z), seen.z);
  };
  // The goal a quarter of the remaining distance up, from the soldier's current place.
  auto aim = [&] {
    if (SceneObject* t = target) seen = t->position();
    return goalAt(0.25f);
  };
  Vec3 goal = goalAt(1.f);
  while (glm::distance(object()->position(), goal) > 0.01f) {
    goal = aim();
    object()->setPosition(moveTowards(object()->position(), goal, kLeapPace * Time::deltaTime()));
    co_await waitNextFrame();
    // The landing test takes the goal from where the robot is now: a step that reached the
    // soldier's place was aimed a quarter of the last distance up, and the next one comes
    // down onto the ground.
    goal = aim();
  }
  if (SceneObject* t = target)
    if (Soldier* soldier = t->getComponent<Soldier>()) soldier->Die();
  jump = false;
  if (SceneObject* effect = explosionParticle) effect->setActive(true);
  Die();
}

void RobotController::Die() {
  if (isDead || jump) return;
  SceneObject* self = object();
  if (SceneObject* leader = self->parent())
    if (PlayerController* crowd = leader->getComponent<PlayerController>()) --crowd->count;
  self->setParent(nullptr);
  isDead = true;
  if (Rigidbody* body = rb) body->isKinematic = true;
  if (Collider* c = self->getComponent<Collider>()) c->setEnabled(false);
  if (Animator* a = _animator) a->SetBool("Die", true);
}

void RobotController::onCollisionEnter(const Collision& collision) {
  SceneObject* other = collision.object;
  if (!other || !other->compareTag("Soldier")) return;
  if (Soldier* soldier = other->getComponent<Soldier>()) soldier->Die();
}

}  // namespace bm
