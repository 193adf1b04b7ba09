// The army's trigger handling and the ways it grows and shrinks: the PlayerRobot operations
// that gates and stray robots set off (declared in army/player_robot.h).
#include <climits>
#include <cstdint>
#include <string>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "enemies/soldier.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

// ---- the army's trigger ------------------------------------------------------------------------

void PlayerRobot::onTriggerEnter(Collider& other) {
  SceneObject* o = other.object();
  if (o->compareTag("Wall"))
    if (auto* gate = o->getComponent<IncreaserDecreaser>()) passGate(*gate, other);
  if (o->compareTag("Soldier"))
    if (auto* soldier = o->getComponent<Soldier>()) soldier->Die();  // run down
  if (o->compareTag("CollectableRobot"))
    if (auto* stray = o->getComponent<SingleRobotController>()) collectStray(*stray);
}

void PlayerRobot::passGate(IncreaserDecreaser& gate, Collider& entered) {
  SceneObject* gateObject = gate.object();
  WallParent* wall = gateObject->parent() ? gateObject->parent()->getComponent<WallParent>() : nullptr;
  // The passed gate closes as well as its neighbour: steering out of it and back in would
  // otherwise apply it a second time.
  entered.setEnabled(false);
  if (!gate.isTargetRobots) {
    StartRoutine(gate.PlaneAnim());
    gate.DoOperation();
    if (wall) wall->playPassSound(gate.isGoodForPlayer());
    return;
  }
  gate.CloseOther();
  const int amount = gate.value;
  const std::string name = gate.GetOperation();
  StartRoutine(gate.PlaneAnim());
  if (wall) {
    wall->PassedTheWall(gateObject);
    wall->playPassSound(gate.isGoodForPlayer());
  }
  if (name == "addition")
    StartRoutine(NewAddRobot(amount, gateObject, name));
  else if (name == "subtraction" || name == "division")
    DecreaseRobots(name, amount);
  else
    StartRoutine(NewAddRobot(amount, gateObject, name));
  stopMoving = true;
  for (auto& r : rowsList)
    if (RowRobotController* row = r) row->stopMoving = true;
}

void PlayerRobot::collectStray(SingleRobotController& stray) {
  // A robot already on its way in is listed once, whoever touched it first; a dead one (a stray
  // caught by an obstacle or a blast) never joins.
  if (stray.isAddedToArmy || stray.isDead) return;
  stray.isAddedToArmy = true;
  if (stray.marker) stray.marker->setActive(false);
  collectedSingleRobots.emplace_back(&stray);
  if (!singleRobotAddCo) {
    // Stored before the start: a routine that places everything in its first step clears it.
    singleRobotAddCo = AddSingleRobot();
    StartRoutine(singleRobotAddCo);
  }
}

// ---- shared steps of growth and collecting --------------------------------------------------------

void PlayerRobot::shiftRowsBack() {
  for (size_t i = 0; i < rowsList.size(); ++i)
    if (RowRobotController* r = rowsList[i]) r->listIndex = static_cast<int>(i) + 1;
}

float PlayerRobot::newRowOffset() const {
  // Before the army's first moving frame (and always on a level without a track) the trail is
  // empty: the army's own offset stands in for its newest entry.
  float x = 0.f;
  if (!verticalDistance.empty())
    x = verticalDistance.back();
  else if (SceneObject* steered = robot)
    x = steered->localPosition().x;
  if (x < leftBorder) return leftBorder;
  if (x > rightBorder) return rightBorder;
  return x;
}

SceneObject* PlayerRobot::takeGrowthRobot(IncreaserDecreaser* gate, const Vec3& at) {
  if (gate) {
    while (!gate->robots.empty()) {
      SceneObject* r = gate->robots.front();
      gate->robots.erase(gate->robots.begin());
      // A stock robot that is gone, or was caught at the gate, is passed over.
      auto* unit = r ? r->getComponent<SingleRobotController>() : nullptr;
      if (r && !(unit && unit->isDead)) return r;
    }
  }
  if (!singleRobot) return nullptr;
  SceneObject* r = object()->engine().instantiate(singleRobot, at, Quat(1.f, 0.f, 0.f, 0.f));
  r->setLocalScale(robotsScale);
  return r;
}

void PlayerRobot::snapToSlots(RowRobotController& row) const {
  for (size_t k = 0; k < row.robots.size(); ++k)
    if (SceneObject* r = row.robots[k]) r->setLocalPosition(slotPosition(distBTWRobots, k));
}

void PlayerRobot::glideIntoSlot(SingleRobotController& unit, size_t k) {
  unit.startCo = unit.MoveToPlaceAndScale(slotPosition(distBTWRobots, k), robotsScale);
  StartRoutine(unit.startCo);
}

void PlayerRobot::joinRow(RowRobotController& row, SceneObject& r) {
  ++robotSize;
  UpdateRobotSizeText();
  giveRobotMaterials(r, robotMaterials);
  r.setParent(row.slotHolder());
  if (auto* c = r.getComponent<Collider>()) c->setEnabled(false);
  if (auto* unit = r.getComponent<SingleRobotController>()) unit->isAddedToArmy = true;
  row.robots.emplace_back(&r);
}

// ---- growing -------------------------------------------------------------------------------------

Routine PlayerRobot::NewAddRobot(int numberOfRobot, SceneObject* obj, std::string op) {
  Ref<SceneObject> gateObject(obj);
  auto gate = [&]() -> IncreaserDecreaser* {
    SceneObject* g = gateObject;
    return g ? g->getComponent<IncreaserDecreaser>() : nullptr;
  };
  {
    // Worked out in 64 bits: a count that is not positive, or one that would take the army
    // past the largest int, adds nothing rather than wrapping round.
    const int64_t value = numberOfRobot;
    int64_t count = op == "multiplication" ? static_cast<int64_t>(robotSize) * (value - 1) : value;
    if (value <= 0 || count <= 0 || count > static_cast<int64_t>(INT_MAX) - robotSize) count = 0;
    numberOfRobot = static_cast<int>(count);
  }
  if (IncreaserDecreaser* g = gate())
    if (SceneObject* holder = g->stockHolder()) holder->setActive(true);

  // Gap phase: the free slots of the existing rows, front first. The rows are read afresh at
  // every step: rows may vanish or be inserted in front while this routine waits.
  for (size_t idx = 0; idx < rowsList.size(); ++idx) {
    RowRobotController* row = rowsList[idx];
    if (!row || row->deadRobotCount < 1) continue;
    snapToSlots(*row);
    const int freeCount = row->deadRobotCount;
    for (int filled = 0; filled < freeCount && numberOfRobot > 0; ++filled) {
      // Another growth routine (a second gate close behind) may have filled the row meanwhile.
      if (!row || row->deadRobotCount < 1 || row->robots.size() >= static_cast<size_t>(kRowSlots)) break;
      SceneObject* g = gateObject;
      SceneObject* r = takeGrowthRobot(gate(), g ? g->position() : object()->position());
      if (!r) break;
      joinRow(*row, *r);
      r->setLocalEulerAngles(Vec3(0.f));
      r->setActive(true);
      if (auto* unit = r->getComponent<SingleRobotController>()) glideIntoSlot(*unit, row->robots.size() - 1);
      --row->deadRobotCount;
      --numberOfRobot;
      co_await waitForSeconds(waitTime * 0.5f);
      // The rows have shrunk past this one while it waited: growth ends here (stopMoving stays).
      if (idx >= rowsList.size()) co_return;
      row = rowsList[idx];
    }
  }

  // Row phase: new front rows, full ones first. A level with no robots a row builds none.
  while (numberOfRobot > 0 && robotPerRow >= 1) {
    shiftRowsBack();
    RowRobotController* row = makeRow();
    SceneObject* rowObject = row->object();
    if (TrackPath* track = trackPath) {
      const float d = distanceTravelled - firstRowDistance;
      rowObject->setPositionAndRotation(track->GetPointAtDistance(d, EndOfPath::Loop),
                                        track->GetRotationAtDistance(d, EndOfPath::Loop));
    }
    row->listIndex = 0;
    row->slotHolder()->setLocalPosition({newRowOffset(), 0.f, 0.f});
    const bool full = numberOfRobot > robotPerRow;
    const int n = full ? robotPerRow : numberOfRobot;
    IncreaserDecreaser* g = gate();
    SceneObject* holder = g ? g->stockHolder() : nullptr;
    const Vec3 at = holder ? holder->position() : (gateObject ? gateObject->position() : object()->position());
    for (int i = 0; i < n; ++i) {
      SceneObject* r = takeGrowthRobot(g, at);
      if (!r) break;
      joinRow(*row, *r);
    }
    if (row->robots.empty()) {
      // Nothing to build robots from: no empty row joins the column, and growth ends.
      ChangeIndex();
      rowObject->setActive(false);
      break;
    }
    row->deadRobotCount = full ? 0 : kRowSlots - static_cast<int>(row->robots.size());
    numberOfRobot = full ? numberOfRobot - robotPerRow : 0;
    StartRoutine(row->Move());
    rowsList.insert(rowsList.begin(), row);
    co_await waitForSeconds(waitTime);
  }
  stopMoving = false;
}

// ---- shrinking -----------------------------------------------------------------------------------

void PlayerRobot::DecreaseRobots(const std::string& op, int value) {
  int64_t number = 0;
  if (op == "division")
    number = value >= 1 ? robotSize - robotSize / value : 0;
  else if (op == "subtraction")
    number = value;
  if (number < 1) return;
  for (int64_t i = 0; i < number; ++i) {
    if (robotSize <= 0) return;
    SingleRobotController* victim = nullptr;
    for (auto& r : rowsList) {
      RowRobotController* row = r;
      if (!row || row->robots.empty()) continue;
      SceneObject* first = row->robots.front();
      victim = first ? first->getComponent<SingleRobotController>() : nullptr;
      break;
    }
    if (!victim) return;  // no row holds a robot any more
    victim->Die();        // refused by a reserved or leaping robot: that removal is used up
  }
}

// ---- collecting ----------------------------------------------------------------------------------

Routine PlayerRobot::AddSingleRobot() {
  while (!collectedSingleRobots.empty()) {
    if (PlaceInRow()) continue;
    // PlaceInRow drops the entries that can no longer join; what is left first can.
    if (collectedSingleRobots.empty()) break;
    shiftRowsBack();
    RowRobotController* row = makeRow();
    SceneObject* rowObject = row->object();
    SceneObject* holder = row->slotHolder();
    rowObject->setPosition(Vec3(0.f));
    if (TrackPath* track = trackPath)
      rowObject->setPosition(track->GetPointAtDistance(distanceTravelled, EndOfPath::Loop));
    holder->setLocalPosition({newRowOffset(), 0.f, 0.f});
    row->listIndex = 0;
    SingleRobotController* unit = collectedSingleRobots.front();
    collectedSingleRobots.erase(collectedSingleRobots.begin());
    SceneObject* r = unit->object();
    joinRow(*row, *r);
    r->setLocalEulerAngles(Vec3(0.f));
    row->initialRow = true;  // the robot is sent to its slot here, not by the row
    glideIntoSlot(*unit, row->robots.size() - 1);
    row->deadRobotCount = kRowSlots - 1;
    rowObject->setActive(true);
    r->setTag("Robot");
    r->setLayer(kRobotLayer);
    rowsList.insert(rowsList.begin(), row);
    StartRoutine(row->Move());
    if (collectSound) collectSound->Play();
    co_await waitNextFrame();
  }
  singleRobotAddCo = Routine{};
}

}  // namespace bm
