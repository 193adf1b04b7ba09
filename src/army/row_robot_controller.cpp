#include "army/row_robot_controller.h"

#include "army/player_robot.h"
#include "platform/engine.h"
#include "platform/prefetch.h"
#include "units/single_robot_controller.h"

namespace bm {

void RowRobotController::describe(FieldList<RowRobotController>& f) {
  f.field("trackPath", &RowRobotController::trackPath)
      .field("endOfPathInstruction", &RowRobotController::endOfPathInstruction)
      .field("speed", &RowRobotController::speed)
      .field("verticalSpeed", &RowRobotController::verticalSpeed)
      .field("distanceTravelled", &RowRobotController::distanceTravelled)
      .field("singleRobot", &RowRobotController::singleRobot)
      .field("moveAlongPathCo", &RowRobotController::moveAlongPathCo)
      .field("index", &RowRobotController::index)
      .field("robots", &RowRobotController::robots)
      .field("listIndex", &RowRobotController::listIndex, atLeast(0))
      .field("deadRobotCount", &RowRobotController::deadRobotCount, inRange(0, PlayerRobot::kRowSlots))
      .field("robotScale", &RowRobotController::robotScale)
      .field("verticleDistMultiplier", &RowRobotController::verticleDistMultiplier, atLeast(0))
      .field("distBTWRobots", &RowRobotController::distBTWRobots)
      .field("leftBorder", &RowRobotController::leftBorder)
      .field("rightBorder", &RowRobotController::rightBorder)
      .field("instPoint", &RowRobotController::instPoint)
      .field("movingCo", &RowRobotController::movingCo)
      .field("stopMoving", &RowRobotController::stopMoving)
      .field("initialRow", &RowRobotController::initialRow)
      .field("direction", &RowRobotController::direction)
      .validate(&RowRobotController::check);
}

Result<> RowRobotController::check() const {
  if (const SceneObject* p = object()->parent())
    return refusal("a row of the army stands at the top of the scene, not under \"" + p->path() + "\"");
  if (object()->getComponent<SingleRobotController>())
    return refusal("a row cannot be a robot (it has a SingleRobotController)");
  if (const SceneObject* holder = slotHolder(); holder && holder->getComponent<SingleRobotController>())
    return refusal("the row's slot holder \"" + holder->path() +
                   "\" cannot be a robot (it has a SingleRobotController)");
  return {};
}

SceneObject* RowRobotController::slotHolder() const {
  SceneObject* o = object();
  return o->childCount() > 0 ? o->child(0) : nullptr;
}

float RowRobotController::trackDistance(const PlayerRobot& army) const {
  return army.distanceTravelled - army.firstRowDistance - army.distanceBTWRows * static_cast<float>(listIndex);
}

void RowRobotController::glide(const PlayerRobot& army, float dt) {
  TrackPath* track = trackPath;
  if (!track) return;
  SceneObject* self = object();
  const Vec3 goal = track->GetPointAtDistance(trackDistance(army), endOfPathInstruction);
  self->setPosition(lerp(self->position(), goal, speed * dt));
}

namespace {
/// Index of the entry `delay` entries before the newest one, for a list of `count` entries.
/// While the list is shorter than the delay needs, the oldest entry stands in for the ones
/// not yet recorded (as if the army had stood at its first recorded offset before the level
/// began), so a row never reads outside the list. -1 for an empty list: nothing to read.
long trailIndex(size_t count, long delay) {
  if (count == 0) return -1;
  long t = static_cast<long>(count) - delay - 1;
  return t < 0 ? 0 : t;
}
}  // namespace

void RowRobotController::followTrail(const PlayerRobot& army, float dt) {
  SceneObject* holder = slotHolder();
  if (!holder) return;
  const long delay = static_cast<long>(listIndex) * verticleDistMultiplier;
  const long tv = trailIndex(army.verticalDistance.size(), delay);
  if (tv < 0) return;  // an empty trail: the row keeps its offset and its robots' heading
  const float v = army.verticalDistance[static_cast<size_t>(tv)];
  const float c = clamp01(verticalSpeed * dt);
  const Vec3 at = holder->localPosition();
  Quat heading(1.f, 0.f, 0.f, 0.f);
  bool turn = true;
  if (v < -kBorderThreshold) {
    holder->setLocalPosition(lerp(at, Vec3(leftBorder, 0.f, 0.f), c));
  } else if (v > kBorderThreshold) {
    holder->setLocalPosition(lerp(at, Vec3(rightBorder, 0.f, 0.f), c));
  } else {
    holder->setLocalPosition(lerp(at, Vec3(v, 0.f, 0.f), c));
    // The yaw list is indexed on its own length: a level may store trail lists of different lengths.
    const long te = trailIndex(army.eulerY.size(), delay);
    if (te >= 0)
      heading = quatFromEuler({0.f, army.eulerY[static_cast<size_t>(te)], 0.f});
    else
      turn = false;
  }
  if (!turn) return;
  const Quat unit = glm::normalize(heading);  // what setLocalRotation would store, once for the row
  for (auto& ref : robots)
    if (SceneObject* r = ref) r->setNormalizedLocalRotation(unit);
}

Routine RowRobotController::Move() {
  while (true) {
    PlayerRobot* army = PlayerRobot::instance;
    if (!army || army->isReachedEnd) co_return;
    const float dt = Time::deltaTime();
    // The robot list and the slot holder's place lie elsewhere in memory: asked for now, they
    // arrive while the track is read.
    prefetch(robots.data());
    prefetch(object()->children().data());
    if (TrackPath* track = trackPath) {
      SceneObject* self = object();
      Vec3 goal;
      Quat turn;
      track->GetPoseAtDistance(trackDistance(*army), endOfPathInstruction, goal, turn);
      self->setPositionAndRotation(lerp(self->position(), goal, speed * dt), turn);
    }
    followTrail(*army, dt);
    co_await waitNextFrame();
  }
}

void RowRobotController::onStart() {
  if (initialRow) return;
  StartRoutine(StartCo());
  if (PlayerRobot* army = PlayerRobot::instance) glide(*army, Time::deltaTime());
}

void RowRobotController::sendToSlot(int m) {
  // Robots that left the row while the lay-out runs shorten the list; their places are skipped.
  if (m < 0 || static_cast<size_t>(m) >= robots.size()) return;
  SceneObject* o = robots[static_cast<size_t>(m)];
  if (!o) return;
  auto* unit = o->getComponent<SingleRobotController>();
  if (!unit) return;
  unit->startCo =
      unit->MoveToPlaceAndScale(PlayerRobot::slotPosition(distBTWRobots, static_cast<size_t>(m)), robotScale);
  StartRoutine(unit->startCo);
}

Routine RowRobotController::StartCo() {
  // The count is taken once; indices that robots leaving meanwhile have made invalid are
  // skipped by sendToSlot.
  int count = static_cast<int>(robots.size());
  int i = 0;
  while (i < count) {
    sendToSlot(count - 1);
    --count;
    if (i < count) {
      sendToSlot(count - 1);
      --count;
    }
    if (i < count) {
      sendToSlot(i);
      ++i;
    }
    if (i < count) sendToSlot(i);
    co_await waitForSeconds(0.005f);
    ++i;
  }
}

}  // namespace bm
