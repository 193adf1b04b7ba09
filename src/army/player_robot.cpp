#include "army/player_robot.h"

#include <climits>
#include <cstdint>
#include <string>

#include "army/robot_pools.h"
#include "army/row_robot_controller.h"
#include "enemies/soldier.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

void PlayerRobot::describe(FieldList<PlayerRobot>& f) {
  f.field("trackPath", &PlayerRobot::trackPath)
      .field("endOfPathInstruction", &PlayerRobot::endOfPathInstruction)
      .field("speed", &PlayerRobot::speed)
      .field("distanceTravelled", &PlayerRobot::distanceTravelled)
      .field("robotRow", &PlayerRobot::robotRow)
      .field("robotObj", &PlayerRobot::robotObj, kRequired)
      .field("robot", &PlayerRobot::robot, kRequired)
      .field("distances", &PlayerRobot::distances)
      .field("verticalDistance", &PlayerRobot::verticalDistance)
      .field("eulerY", &PlayerRobot::eulerY)
      .field("rowCount", &PlayerRobot::rowCount)
      .field("robotPerRow", &PlayerRobot::robotPerRow, inRange(0, kRowSlots))
      .field("reachedFinish", &PlayerRobot::reachedFinish)
      .field("joystick", &PlayerRobot::joystick, kRequired)
      .field("verticalSpeed", &PlayerRobot::verticalSpeed)
      .field("distanceBTWRows", &PlayerRobot::distanceBTWRows)
      .field("firstRowDistance", &PlayerRobot::firstRowDistance)
      .field("soldierDetectDist", &PlayerRobot::soldierDetectDist, atLeast(0))
      .field("tankDetectDist", &PlayerRobot::tankDetectDist, atLeast(0))
      .field("mask", &PlayerRobot::mask)
      .field("soldiers", &PlayerRobot::soldiers)
      .field("waitTime", &PlayerRobot::waitTime)
      .field("stopMoving", &PlayerRobot::stopMoving)
      .field("rowsList", &PlayerRobot::rowsList)
      .field("verticleDistMultiplier", &PlayerRobot::verticleDistMultiplier)
      .field("leftBorder", &PlayerRobot::leftBorder)
      .field("rightBorder", &PlayerRobot::rightBorder)
      .field("singleRobot", &PlayerRobot::singleRobot)
      .field("startRow", &PlayerRobot::startRow, inRange(0, kMaxStartRows))
      .field("distBTWRobotsInRow", &PlayerRobot::distBTWRobotsInRow)
      .field("robotsScale", &PlayerRobot::robotsScale)
      .field("distBTWRobots", &PlayerRobot::distBTWRobots)
      .field("collectedSingleRobots", &PlayerRobot::collectedSingleRobots)
      .field("singleRobotAddCo", &PlayerRobot::singleRobotAddCo)
      .field("tanks", &PlayerRobot::tanks)
      .field("barriers", &PlayerRobot::barriers)
      .field("robotSizeForTank", &PlayerRobot::robotSizeForTank, inRange(0, kRowSlots * kMaxStartRows))
      .field("attackTankCo", &PlayerRobot::attackTankCo)
      .field("barrierAttackCo", &PlayerRobot::barrierAttackCo)
      .field("attackSoldierCo", &PlayerRobot::attackSoldierCo)
      .field("robotMaterials", &PlayerRobot::robotMaterials)
      .field("particles", &PlayerRobot::particles, kRequired)
      .field("light", &PlayerRobot::light, kRequired)
      .field("robotSizeText", &PlayerRobot::robotSizeText, kRequired)
      .field("isReachedEnd", &PlayerRobot::isReachedEnd)
      .field("robotSize", &PlayerRobot::robotSize)
      .field("winCo", &PlayerRobot::winCo)
      .field("failCo", &PlayerRobot::failCo)
      .field("failPanel", &PlayerRobot::failPanel, kRequired)
      .field("winPanel", &PlayerRobot::winPanel, kRequired)
      .field("isLevelFinished", &PlayerRobot::isLevelFinished)
      .field("deathMat", &PlayerRobot::deathMat)
      .field("_skinnedMeshRenderer", &PlayerRobot::_skinnedMeshRenderer)
      .field("_animator", &PlayerRobot::_animator, kRequired)
      .field("vertical", &PlayerRobot::vertical)
      .field("timeScaleSpeed", &PlayerRobot::timeScaleSpeed)
      .field("increaseTimeCo", &PlayerRobot::increaseTimeCo)
      .field("decreaseTimeCo", &PlayerRobot::decreaseTimeCo)
      .field("decreasedTimeScale", &PlayerRobot::decreasedTimeScale)
      .field("waitTimeForTimeIncrease", &PlayerRobot::waitTimeForTimeIncrease)
      .field("deathSound", &PlayerRobot::deathSound)
      .field("robotsDied", &PlayerRobot::robotsDied, atLeast(0))
      .field("robotsExploded", &PlayerRobot::robotsExploded, atLeast(0))
      .field("lowestTimeScale", &PlayerRobot::lowestTimeScale, atLeast(0))
      .field("collectSound", &PlayerRobot::collectSound)
      .field("leapSound", &PlayerRobot::leapSound)
      .field("soldiersKilled", &PlayerRobot::soldiersKilled, atLeast(0))
      .field("tanksDestroyed", &PlayerRobot::tanksDestroyed, atLeast(0))
      .field("barriersBurst", &PlayerRobot::barriersBurst, atLeast(0));
}

void giveRobotMaterials(SceneObject& robot, const MaterialList& materials) {
  SkinnedMeshRenderer* body = nullptr;
  if (auto* unit = robot.getComponent<SingleRobotController>()) body = unit->_skinnedMeshRenderer;
  // A robot whose template does not name its body renderer still gets the army's look.
  if (!body) body = robot.getComponentInChildren<SkinnedMeshRenderer>();
  if (body) body->materials = materials;
}

// ---- creation: the starting rows -------------------------------------------------------------

void PlayerRobot::wakeRobots() {
  // Every free robot, stray ones included, stands idle from its next per-frame call on (in
  // this very frame for those after the army in the frame order, as ever).
  object()->engine().forEachObject([](SceneObject& o) {
    if (auto* unit = o.getComponent<SingleRobotController>()) unit->setUpdateCalls(true);
  });
}

void PlayerRobot::onCreate() {
  Time::setTargetFrameRate(60);
  Time::setTimeScale(1.f);
  instance = this;
  if (isLevelFinished) wakeRobots();
  // Built from the back row (listIndex startRow - 1) to the front row; each is inserted at
  // the front of rowsList, so the list ends up in listIndex order.
  for (int i = 0; i < startRow; ++i) buildStartingRow(startRow - 1 - i);
}

SceneObject* PlayerRobot::takeStartingRobot(const Vec3& slot) {
  if (PoolSingleRobot* pool = PoolSingleRobot::instance) {
    while (!pool->singleRobots.empty()) {
      SceneObject* pooled = pool->singleRobots.front();
      pool->singleRobots.pop_front();
      if (pooled) return pooled;  // an entry whose object is gone is dropped
    }
  }
  if (!singleRobot) return nullptr;  // no template to clone: the row stays short
  // The clone is made where its slot is (with no rotation) rather than at the origin and moved
  // there next: nothing can tell the two apart before the next physics step, and ten thousand
  // colliders born on one point would make the broadphase pair each new one with all the others.
  return object()->engine().instantiate(singleRobot, slot, Quat(1.f, 0.f, 0.f, 0.f));
}

RowRobotController* PlayerRobot::makeRow() {
  Engine& e = object()->engine();
  SceneObject* rowObject = e.createObject("Row");
  SceneObject* holder = e.createObject("Slots", rowObject);
  holder->setLocalPosition(Vec3(0.f));
  auto* row = rowObject->addComponent<RowRobotController>();
  row->trackPath = trackPath;
  row->robots.reserve(kRowSlots);  // a row never holds more: one block, not four grown in turn
  return row;
}

void PlayerRobot::buildStartingRow(int k) {
  RowRobotController* row = makeRow();
  SceneObject* rowObject = row->object();
  SceneObject* holder = row->slotHolder();

  // Starting rows are always placed under Loop: a start distance too small for the column
  // puts the back rows near the far end of the track, from where they glide into place.
  if (TrackPath* track = trackPath)
    rowObject->setPosition(
        track->GetPointAtDistance(distanceTravelled - 4.f - distanceBTWRows * static_cast<float>(k), EndOfPath::Loop));

  for (int j = 0; j < robotPerRow; ++j) {
    const Vec3 slot = slotPosition(distBTWRobotsInRow, static_cast<size_t>(j));
    SceneObject* r = takeStartingRobot(holder->transformPoint(slot));
    if (!r) break;
    if (auto* unit = r->getComponent<SingleRobotController>()) unit->isAddedToArmy = true;
    giveRobotMaterials(*r, robotMaterials);
    r->setLocalScale(robotsScale);
    row->robots.push_back(r);
    r->setParent(holder);
    r->setLocalPosition(slot);
    ++robotSize;
    UpdateRobotSizeText();
  }

  row->listIndex = k;
  row->distanceTravelled = firstRowDistance + distanceTravelled - distanceBTWRows * static_cast<float>(k);
  row->initialRow = true;
  rowObject->setActive(true);
  StartRoutine(row->Move());  // on the army controller: its first step runs now
  rowsList.insert(rowsList.begin(), row);
}

// ---- every frame -----------------------------------------------------------------------------

void PlayerRobot::onUpdate() {
  if (Time::timeScale() < lowestTimeScale) lowestTimeScale = Time::timeScale();
  TrackPath* track = trackPath;
  if (track && !isLevelFinished) {
    const float dt = Time::deltaTime();
    SceneObject* self = object();
    vertical = joystick ? joystick->Horizontal() : 0.f;
    distanceTravelled += speed * dt;

    // The end test comes before the loss test, so a frame that passes the end never fails.
    if (distanceTravelled > track->length()) {
      isReachedEnd = true;
      if (_animator) _animator->SetBool("Idle", true);
      isLevelFinished = true;
      wakeRobots();
      if (particles) {
        particles->setPosition(self->position() + 2.f * self->forward());
        particles->setActive(true);
      }
      if (!winCo) winCo = StartRoutine(Win());
    }
    if (!isReachedEnd && robotSize <= 0 && !failCo) {
      Die();
      isLevelFinished = true;
      wakeRobots();
      failCo = StartRoutine(Fail());
    }

    const float yaw = 45.f * vertical;
    if (robotObj) robotObj->setLocalEulerAngles({0.f, yaw, 0.f});
    eulerY.push_back(yaw);

    const Quat along = track->GetRotationAtDistance(distanceTravelled, endOfPathInstruction);
    self->setPositionAndRotation(track->GetPointAtDistance(distanceTravelled, endOfPathInstruction), along);
    if (light) light->setRotation(quatFromEuler({0.f, eulerFromQuat(along).y, 0.f}));
    distances.push_back(distanceTravelled);

    // The sideways step is refused (not cut short) when it would reach +-5.
    if (SceneObject* steered = robot) {
      Vec3 p = steered->localPosition();
      const float probe = p.x + vertical * verticalSpeed * dt * 5.f;
      if (probe > -5.f && probe < 5.f) {
        const float c = clamp01(dt * verticalSpeed);
        steered->setLocalPosition({p.x + vertical * verticalSpeed * c, p.y, p.z});
      }
      verticalDistance.push_back(steered->localPosition().x);
    } else {
      verticalDistance.push_back(0.f);
    }
  }
  scanForTargets();
}

void PlayerRobot::scanForTargets() {
  const Vec3 at = object()->position();
  // Soldier groups: each group's soldiers are queued in the group's order, and the group is
  // switched off. Every new group restarts the soldier order, which goes on with the soldiers
  // still queued.
  std::vector<Collider*> found = Physics::OverlapSphere(at, soldierDetectDist, mask);
  if (!found.empty()) {
    for (Collider* group : found) {
      if (auto* soldiersOf = group->object()->getComponent<SoldierCollectionParent>())
        for (const Ref<SceneObject>& s : soldiersOf->soldiers)
          if (SceneObject* o = s; o)
            if (auto* c = o->getComponent<Collider>()) soldiers.emplace_back(c);
      group->setEnabled(false);
    }
    if (robotSize >= 1) {
      if (attackSoldierCo) StopRoutine(attackSoldierCo);
      attackSoldierCo = AttactSoldiers();
      StartRoutine(attackSoldierCo);
    }
  }

  static const std::string kTank = "Tank", kBarrier = "Barrier";
  found = Physics::OverlapSphere(at, tankDetectDist, LayerMask::fromNames({kTank}));
  for (Collider* c : found) {
    tanks.push_back(c);
    c->setEnabled(false);
  }
  if (!found.empty() && !attackTankCo) {
    // Stored before it starts: an order that finds the army empty ends in its first step and
    // clears the handle itself.
    attackTankCo = AttackTanks();
    StartRoutine(attackTankCo);
  }

  found = Physics::OverlapSphere(at, tankDetectDist, LayerMask::fromNames({kBarrier}));
  for (Collider* c : found) {
    barriers.push_back(c);
    c->setEnabled(false);
  }
  // Served every frame while any is queued, not only when a new one is found: a barrier
  // queued while no robot was free would otherwise stand unattacked in the army's way.
  if (!barriers.empty() && !barrierAttackCo) AttackBarriers();
}

void PlayerRobot::UpdateRobotSizeText() {
  if (robotSizeText) robotSizeText->text = std::to_string(robotSize);
}

// ---- formation upkeep ------------------------------------------------------------------------

bool PlayerRobot::PlaceInRow() {
  // Entries whose robot is gone, or died while it waited, can never be placed; dropping them
  // first keeps the count honest.
  while (!collectedSingleRobots.empty() && (!collectedSingleRobots.front() || collectedSingleRobots.front()->isDead))
    collectedSingleRobots.erase(collectedSingleRobots.begin());
  if (collectedSingleRobots.empty()) return false;
  RowRobotController* r = nullptr;
  for (auto& entry : rowsList) {
    RowRobotController* candidate = entry;
    // A row's free count and its list agree, but a row is never filled past its 8 slots.
    if (candidate && candidate->deadRobotCount >= 1 && candidate->robots.size() < static_cast<size_t>(kRowSlots)) {
      r = candidate;
      break;
    }
  }
  if (!r) return false;
  SceneObject* holder = r->slotHolder();
  if (!holder) return false;

  snapToSlots(*r);

  ++robotSize;
  UpdateRobotSizeText();

  SingleRobotController* unit = collectedSingleRobots.front();
  SceneObject* s = unit->object();
  giveRobotMaterials(*s, robotMaterials);
  collectedSingleRobots.erase(collectedSingleRobots.begin());
  s->setParent(holder);
  r->robots.push_back(s);
  const int n = static_cast<int>(r->robots.size());
  glideIntoSlot(*unit, static_cast<size_t>(n - 1));
  r->deadRobotCount = kRowSlots - n;
  s->setTag("Robot");
  s->setLayer(kRobotLayer);
  if (collectSound) collectSound->Play();
  return true;
}

void PlayerRobot::PopFromStack(RowRobotController* row) {
  for (auto it = rowsList.begin(); it != rowsList.end(); ++it) {
    if (it->get() == row && row) {
      rowsList.erase(it);
      ChangeIndex();
      return;
    }
  }
}

void PlayerRobot::ChangeIndex() {
  for (size_t i = 0; i < rowsList.size(); ++i)
    if (RowRobotController* r = rowsList[i]) r->listIndex = static_cast<int>(i);
}

SceneObject* PlayerRobot::FindNearestRobot() {
  if (robotSize <= 0) return nullptr;
  for (auto& entry : rowsList) {
    if (robotSize <= 0) break;
    RowRobotController* r = entry;
    if (!r || r->robots.empty()) continue;
    for (auto& ref : r->robots) {
      SceneObject* o = ref;
      if (!o) break;  // a robot that is gone ends the search in this row
      auto* unit = o->getComponent<SingleRobotController>();
      if (unit && unit->canDie && !unit->isDead) {
        unit->canDie = false;
        return o;
      }
    }
  }
  return nullptr;
}

// ---- level outcome and slow motion -------------------------------------------------------------

Routine PlayerRobot::Win() {
  if (winPanel) winPanel->setActive(true);
  co_await waitNextFrame();
}

Routine PlayerRobot::Fail() {
  // The count display is the object two levels above the label.
  if (robotSizeText) {
    SceneObject* label = robotSizeText->object();
    if (SceneObject* display = label->parent() ? label->parent()->parent() : nullptr) display->setActive(false);
  }
  if (failPanel) failPanel->setActive(true);
  co_await waitNextFrame();
}

void PlayerRobot::Die() {
  if (_skinnedMeshRenderer) _skinnedMeshRenderer->materials.setFirst(deathMat);
  if (_animator) _animator->SetBool("Die", true);
}

Routine PlayerRobot::DecreaseTimeScale() {
  if (increaseTimeCo) {
    StopRoutine(increaseTimeCo);
    increaseTimeCo = Routine{};
  }
  // In single precision the blend comes to rest a few millionths above its target, so this
  // loop does not end by itself once slow motion has set in; the opposite routine stops it.
  while (Time::timeScale() > decreasedTimeScale) {
    Time::setTimeScale(lerp(Time::timeScale(), decreasedTimeScale, timeScaleSpeed * Time::deltaTime()));
    co_await waitNextFrame();
  }
  decreaseTimeCo = Routine{};
}

Routine PlayerRobot::IncreaseTimeScale() {
  if (decreaseTimeCo) {
    StopRoutine(decreaseTimeCo);
    decreaseTimeCo = Routine{};
  }
  while (Time::timeScale() < 1.f) {
    Time::setTimeScale(lerp(Time::timeScale(), 1.f, timeScaleSpeed * Time::deltaTime()));
    co_await waitNextFrame();
  }
  increaseTimeCo = Routine{};
}

void PlayerRobot::stopTimeBlends() {
  // Stopping through a handle reaches the blend whichever component it runs on.
  for (Routine* held : {&decreaseTimeCo, &increaseTimeCo}) {
    if (*held) StopRoutine(*held);
    *held = Routine{};
  }
}

void PlayerRobot::SlowDown(Component& owner) {
  stopTimeBlends();
  decreaseTimeCo = DecreaseTimeScale();
  owner.StartRoutine(decreaseTimeCo);
}

void PlayerRobot::SpeedUp(Component& owner) {
  stopTimeBlends();
  increaseTimeCo = IncreaseTimeScale();
  owner.StartRoutine(increaseTimeCo);
}

}  // namespace bm
