// The army's attack orders: which robot goes at which soldier, tank or barrier, and when.
#include "army/player_robot.h"
#include "enemies/soldier.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

namespace {
/// Scaled seconds between two robots sent at one tank.
constexpr float kTankTick = 0.1f;
}  // namespace

bool PlayerRobot::sendRobot(Collider& target, bool asBarrier) {
  SceneObject* r = FindNearestRobot();
  if (!r) return false;
  auto* unit = r->getComponent<SingleRobotController>();
  if (!unit) return false;
  unit->targetSoldier = target.object();
  if (asBarrier) {
    unit->attackToBarrier = true;
    unit->barrier = target.object();
  }
  unit->orderLeap();  // taken up in the robot's next frame
  return true;
}

void PlayerRobot::dropFallenSoldiers() {
  while (!soldiers.empty()) {
    Collider* c = soldiers.front();
    const Soldier* s = c ? c->object()->getComponent<Soldier>() : nullptr;
    if (c && !(s && s->isDead)) return;
    soldiers.erase(soldiers.begin());
  }
}

void PlayerRobot::speedUpIfQuiet() {
  if (!increaseTimeCo && soldiers.empty() && tanks.empty()) SpeedUp(*this);
}

Routine PlayerRobot::AttactSoldiers() {
  if (!decreaseTimeCo && Time::timeScale() > decreasedTimeScale) SlowDown(*this);
  while (true) {
    // A soldier run over by the army, or killed otherwise, while it waited in the queue gets
    // no robot.
    dropFallenSoldiers();
    if (soldiers.empty() || robotSize <= 0) break;
    if (Time::timeScale() > decreasedTimeScale) SlowDown(*this);
    if (!sendRobot(*soldiers.front(), false)) {
      co_await waitNextFrame();  // no robot free: the soldier stays first
      continue;
    }
    soldiers.erase(soldiers.begin());
    co_await waitForSeconds(waitTime);
  }
  co_await waitForSeconds(waitTimeForTimeIncrease);
  speedUpIfQuiet();
  attackSoldierCo = Routine{};
}

Routine PlayerRobot::AttackTanks() {
  if (Time::timeScale() > decreasedTimeScale) SlowDown(*this);
  while (!tanks.empty() && robotSize > 0) {
    for (int i = 0; i < robotSizeForTank; ++i) {
      if (rowsList.empty() || robotSize < 1) co_return;  // attackTankCo stays set
      // A tank entry whose collider is gone cannot be aimed at: its ticks are lost.
      if (Collider* tank = tanks.front()) sendRobot(*tank, false);
      co_await waitForSeconds(kTankTick);
    }
    if (rowsList.empty() || robotSize < 1) break;
    tanks.erase(tanks.begin());
  }
  speedUpIfQuiet();
  attackTankCo = Routine{};
}

void PlayerRobot::AttackBarriers() {
  while (!barriers.empty() && robotSize > 0 && !rowsList.empty()) {
    Collider* barrier = barriers.front();
    if (barrier && !sendRobot(*barrier, true)) return;  // no robot free: the rest stay queued
    barriers.erase(barriers.begin());
  }
}

}  // namespace bm
