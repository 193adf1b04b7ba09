/*
 * Runs the crowd leader's frame: refresh the count, ask the robots to gather, move along the
 * track, then scan for soldiers from the new position and send a robot at each. Robots are found
 * through the leader's child list, so parenting is what makes a robot available and unparenting is
 * what commits it to a leap. The leader only sets flags on its robots; they act on them in their
 * own physics step.
 */
#include "legacy/player_controller.h"

#include <string>

#include "enemies/soldier.h"
#include "legacy/robot_controller.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/random.h"

namespace bm {

void PlayerController::describe(FieldList<PlayerController>& f) {
  f.field("robot", &PlayerController::robot, kRequired)
      .field("trackPath", &PlayerController::trackPath)
      .field("endOfPathInstruction", &PlayerController::endOfPathInstruction)
      .field("speed", &PlayerController::speed)
      .field("distanceTravelled", &PlayerController::distanceTravelled)
      .field("minSwipeLength", &PlayerController::minSwipeLength)
      .field("firstPressPos", &PlayerController::firstPressPos)
      .field("secondPressPos", &PlayerController::secondPressPos)
      .field("currentSwipe", &PlayerController::currentSwipe)
      .field("firstClickPos", &PlayerController::firstClickPos)
      .field("secondClickPos", &PlayerController::secondClickPos)
      .field("pointerDistance", &PlayerController::pointerDistance)
      .field("count", &PlayerController::count)
      .field("countText", &PlayerController::countText)
      .field("soldierDetectDist", &PlayerController::soldierDetectDist, atLeast(0))
      .field("mask", &PlayerController::mask)
      .field("soldiers", &PlayerController::soldiers)
      .field("dragSpeed", &PlayerController::dragSpeed);
}

// With several leaders in a level, the one created last is the instance that others see.
void PlayerController::onCreate() { instance = this; }

void PlayerController::onStart() { showCount(); }

void PlayerController::showCount() {
  if (UiText* t = countText) t->text = std::to_string(count);
}

void PlayerController::onUpdate() {
  showCount();
  GetTogether();
  if (const TrackPath* path = trackPath) {
    distanceTravelled += speed * Time::deltaTime();
    object()->setPositionAndRotation(path->GetPointAtDistance(distanceTravelled, endOfPathInstruction),
                                     path->GetRotationAtDistance(distanceTravelled, endOfPathInstruction));
  }
  std::vector<Collider*> found = Physics::OverlapSphere(object()->position(), soldierDetectDist, mask);
  // Returning here keeps the previous soldiers list and assigns nothing from it.
  if (found.empty()) return;
  soldiers.assign(found.begin(), found.end());
  assignAttacks();
}

void PlayerController::assignAttacks() {
  for (const Ref<Collider>& entry : soldiers) {
    Collider* c = entry;
    if (!c) continue;
    SceneObject* target = c->object();
    // A soldier a robot has bumped into is dead but keeps its collider: no robot for it.
    if (const Soldier* s = target->getComponent<Soldier>(); s && s->isDead) continue;
    // Searched again for each soldier, because detaching a robot below shifts the child indices.
    const int i = FindNearestRobot();
    if (i < 0) continue;  // found again by a later scan, its collider still on
    // Marks the soldier as taken, so that later scans do not send a second robot at it.
    c->setEnabled(false);
    SceneObject* robotObject = object()->child(i);
    RobotController* unit = robotObject->getComponent<RobotController>();
    // No null check is needed, as FindNearestRobot returns only children that have a
    // RobotController. The target is set along with jump because the leap reads it when it starts.
    unit->targetSoldier = target;
    unit->jump = true;
    robotObject->setParent(nullptr);
  }
}

void PlayerController::GetTogether() {
  // Set anew every frame, since a robot clears the flag when it takes its pull.
  for (SceneObject* child : object()->children())
    if (RobotController* unit = child->getComponent<RobotController>()) unit->getTogether = true;
}

int PlayerController::FindNearestRobot() const {
  int best = -1;
  float bestZ = 0.f;
  for (int i = 0; i < object()->childCount(); ++i) {
    const SceneObject* child = object()->child(i);
    if (!child->getComponent<RobotController>()) continue;
    const float z = child->position().z;
    // The first robot is taken whatever its z, so negative positions work, and the strict
    // comparison keeps the earlier one on a tie: z values of -4, -1, -1 give index 1.
    if (best < 0 || z > bestZ) {
      best = i;
      bestZ = z;
    }
  }
  return best;
}

void PlayerController::Increase(int size) {
  // Mult relies on this being a difference: with 4 robots, Mult(3) passes 8 and count becomes 12.
  count += size;
  showCount();
  Engine& engine = object()->engine();
  for (int i = 0; i < size; ++i) {
    const Vec3 at = object()->position();
    const float x = Random::range(at.x - 1.f, at.x + 1.f);  // x is drawn before z
    // For a leader at z 10 the clones land between 8 and 13.
    const float z = Random::range(at.z - 2.f, at.z + 3.f);
    SceneObject* clone = engine.instantiate(robot, Vec3(x, at.y, z), Quat(1.f, 0.f, 0.f, 0.f));
    // From here on the clone counts as one of the crowd, open to gathering and to being sent at a
    // soldier.
    clone->setParent(object());
  }
}

void CanvasCont::describe(FieldList<CanvasCont>& f) {
  f.field("player", &CanvasCont::player, kRequired)
      .operation("Add10", &CanvasCont::Add10)
      .operation("Add20", &CanvasCont::Add20)
      .operation("Add30", &CanvasCont::Add30)
      .operation("Add40", &CanvasCont::Add40)
      .operation("Add50", &CanvasCont::Add50);
}

void CanvasCont::add(int n) {
  // Goes straight to Increase, so the label is updated at once; without a player the button does
  // nothing.
  if (PlayerController* p = player) p->Increase(n);
}

}  // namespace bm
