/*
 * Scans for robots each frame and drives a soldier through walking, shooting and death with two
 * routines whose handles double as state. onUpdate starts Walk only while both walkCo and attackCo
 * are unset, and Walk hands over to Attack once a robot is within shootDistance. Both routines
 * read the shared robots list, which onUpdate rebuilds after it may have started Walk, so a walk's
 * first step sees the previous frame's list. Attack never clears attackCo, so a soldier that has
 * begun shooting does not walk again.
 */
#include "enemies/soldier.h"

#include <cmath>
#include <limits>

#include "army/player_robot.h"
#include "enemies/sound_manager.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

void Soldier::describe(FieldList<Soldier>& f) {
  f.field("mask", &Soldier::mask)
      .field("attackCo", &Soldier::attackCo)
      .field("walkCo", &Soldier::walkCo)
      .field("robots", &Soldier::robots)
      .field("isDead", &Soldier::isDead)
      .field("_animator", &Soldier::_animator)
      .field("shootParticle", &Soldier::shootParticle)
      .field("walkSpeed", &Soldier::walkSpeed, atLeast(0))
      .field("walkDistance", &Soldier::walkDistance, atLeast(0))
      .field("shootDistance", &Soldier::shootDistance, atLeast(0))
      .field("shootWaitTime", &Soldier::shootWaitTime, atLeast(0))
      .field("_skinnedMesh", &Soldier::_skinnedMesh)
      .field("deathMat", &Soldier::deathMat)
      .field("pX", &Soldier::pX)
      .field("nX", &Soldier::nX)
      .field("z", &Soldier::z)
      .field("line", &Soldier::line)
      .field("lineWidth", &Soldier::lineWidth, atLeast(0))
      .field("lineTime", &Soldier::lineTime, atLeast(0))
      .field("deathSound", &Soldier::deathSound)
      .field("died", &Soldier::died)
      .operation("Die", &Soldier::Die);
}

namespace {
// A level without an army (the older crowd scheme) never ends this way and has no count.
bool levelFinished() {
  PlayerRobot* army = PlayerRobot::instance;
  return army && army->isLevelFinished;
}
bool armyEmpty() {
  PlayerRobot* army = PlayerRobot::instance;
  return army && army->robotSize < 1;
}
}  // namespace

void Soldier::onStart() {
  if (LineRenderer* l = line) l->startWidth = l->endWidth = lineWidth;
}

void Soldier::onUpdate() {
  const bool finished = levelFinished();
  // A soldier already marked dead must not dance, so isDead is tested here as well as in the
  // return below.
  if (finished && !isDead && _animator) _animator->SetBool("Dance", true);
  if (isDead || finished) return;
  std::vector<Collider*> found = Physics::OverlapSphere(object()->position(), walkDistance, mask);
  if (!found.empty() && !walkCo && !attackCo) {
    // Stored before it starts: a walk that ends in its first step (no robots listed yet, as on
    // the first frame that sees the army) clears the handle, and the next frame walks again.
    walkCo = Walk();
    StartRoutine(walkCo);
  }
  // The whole list is replaced, so an entry that Attack erased comes back with the next scan if
  // its collider is still in range. What keeps a shot robot from being shot again is its canDie
  // flag, not its absence here.
  robots.assign(found.begin(), found.end());
}

float Soldier::distanceTo(const Ref<Collider>& robot) const {
  const Collider* c = robot;
  if (!c) return std::numeric_limits<float>::infinity();
  return glm::distance(object()->position(), c->object()->position());
}

// Entry 0 is the starting best without a look at canDie, so the result may be a robot that cannot
// die. With distances 6 (cannot die), 8 and 5 (both can), index 2 wins; without the last, index 0
// is returned although entry 1 could be shot. Callers must therefore test canDie themselves.
int Soldier::FindNearestRobot() const {
  if (armyEmpty() || robots.empty()) return -1;
  float best = distanceTo(robots[0]);
  int result = 0;
  for (size_t i = 1; i < robots.size(); ++i) {
    const Collider* c = robots[i];
    if (!c) continue;
    const auto* unit = c->object()->getComponent<SingleRobotController>();
    const float d = distanceTo(robots[i]);
    if (d < best && unit && unit->canDie) {
      best = d;
      result = static_cast<int>(i);
    }
  }
  return result;
}

Routine Soldier::Walk() {
  if (_animator) _animator->SetBool("Walk", true);
  bool closeEnoughToShoot = false;
  const Vec3 direction = pX ? Vec3(1.f, 0.f, 0.f) : (nX ? Vec3(-1.f, 0.f, 0.f) : Vec3(0.f, 0.f, -1.f));
  while (true) {
    if (isDead || robots.empty()) {
      walkCo = Routine{};
      co_return;
    }
    SceneObject* self = object();
    // The clamp limits a step to 1 unit however long the frame: speed 5 gives 0.1 units in a 0.02
    // s frame, but 1 rather than 2.5 in a 0.5 s one.
    self->setPosition(self->position() + direction * clamp01(walkSpeed * Time::deltaTime()));
    if (armyEmpty()) co_return;  // walkCo stays set: the soldier stands for good
    const int i = FindNearestRobot();
    if (i >= 0 && distanceTo(robots[static_cast<size_t>(i)]) < shootDistance) {
      closeEnoughToShoot = true;
      if (!isDead && !attackCo) {
        attackCo = Attack();
        StartRoutine(attackCo);
      }
    }
    co_await waitNextFrame();
    // attackCo was set before this wait, so clearing walkCo now cannot let onUpdate start another
    // walk.
    if (closeEnoughToShoot) {
      walkCo = Routine{};
      co_return;
    }
  }
}

Routine Soldier::Attack() {
  while (true) {
    if (isDead || robots.empty() || levelFinished()) {
      co_await waitNextFrame();
      co_return;  // attackCo stays set: the soldier is spent
    }
    if (_animator) _animator->SetBool("Shoot", true);
    co_await waitForSeconds(kAimTime);

    // The shot does not look at isDead: a soldier marked dead by a robot leaping at it during
    // the aim still fires.
    if (shootParticle) shootParticle->setActive(true);
    const int i = FindNearestRobot();
    if (i == -1) co_return;
    // Copied, not referenced: the erase shifts later entries down, and a reference would then name
    // the next robot.
    const Ref<Collider> taken = robots[static_cast<size_t>(i)];
    robots.erase(robots.begin() + i);
    const Collider* c = taken;
    SceneObject* target = c ? c->object() : nullptr;
    // A collider on the robots' layers without a robot unit is not shot at.
    SingleRobotController* unit = target ? target->getComponent<SingleRobotController>() : nullptr;
    if (target)
      if (auto facing = headingAlong(target->position() - object()->position())) object()->setRotation(*facing);
    // Clearing canDie before Die takes the robot out of the running for other soldiers. If it
    // could not die, no shot line is drawn and nobody is killed, but the full shootWaitTime still
    // passes.
    if (unit && unit->canDie) {
      StartRoutine(LineCo(target));
      unit->canDie = false;
      unit->Die();
      co_await waitNextFrame();
    }
    co_await waitForSeconds(shootWaitTime);
    if (shootParticle) shootParticle->setActive(false);
    if (_animator) _animator->SetBool("Shoot", false);
  }
}

Routine Soldier::LineCo(SceneObject* target) {
  // The target has been told to die by the time the wait ends, so it is held by a handle and
  // looked up again; if it is gone, no line is drawn but the sound still plays.
  Ref<SceneObject> aimedAt(target);
  co_await waitForSeconds(0.f);
  if (LineRenderer* l = line) {
    if (SceneObject* t = aimedAt) {
      l->setPositionCount(2);
      l->SetPosition(0, l->object()->position());
      l->SetPosition(1, t->position() + Vec3(0.f, 1.f, 0.f));
    }
  }
  if (SoundManager* sounds = SoundManager::instance) sounds->SoldierSound();
  co_await waitForSeconds(lineTime);
  if (LineRenderer* l = line) l->setPositionCount(0);
}

void Soldier::Die() {
  isDead = true;
  // Routines stop before the line is cleared, because a stopped LineCo can no longer remove the
  // line it drew.
  StopAllRoutines();
  if (LineRenderer* l = line) l->setPositionCount(0);
  if (SkinnedMeshRenderer* body = _skinnedMesh) body->materials.setFirst(deathMat);
  if (_animator) _animator->SetBool("Die", true);
  // isDead cannot guard the count, since a leaping robot may have set it before Die runs; died is
  // set only here.
  if (died) return;
  died = true;
  if (deathSound) deathSound->Play();
  if (PlayerRobot* army = PlayerRobot::instance) ++army->soldiersKilled;
}

void SoldierCollectionParent::describe(FieldList<SoldierCollectionParent>& f) {
  f.field("soldiers", &SoldierCollectionParent::soldiers).validate(&SoldierCollectionParent::check);
}

// Stops at the first bad entry and names its index; an empty group passes.
Result<> SoldierCollectionParent::check() const {
  for (size_t i = 0; i < soldiers.size(); ++i) {
    const SceneObject* s = soldiers[i];
    const std::string at = "soldiers[" + std::to_string(i) + "]";
    if (!s) return refusal(at + " is empty: every entry of a group must name a soldier");
    if (!s->getComponent<Soldier>()) return refusal(at + " (" + s->name() + ") has no Soldier");
    if (!s->getComponent<Collider>())
      return refusal(at + " (" + s->name() + ") has no collider for the army to attack");
  }
  return {};
}

}  // namespace bm
