#include "autoplay/autopilot.h"

#include <algorithm>

#include "army/player_robot.h"
#include "army/row_robot_controller.h"
#include "platform/input.h"
#include "platform/physics/physics.h"

namespace bm {

namespace {
// Frames between two plans: the army runs a sixth of a track unit in them, and the plan in
// between is followed as it was made.
constexpr long long kReplanFrames = 2;
// The joystick steers for the planned offset this many frames ahead rather than the next one:
// the army's sideways step answers at once, but the rows follow a little behind.
constexpr float kSteerLeadFrames = 4.f;
// A passed gate is followed through until the column's length beyond it, and this much more.
constexpr float kFollowThroughSlack = 2.f;
}  // namespace

ArmyState Autopilot::readArmy(const PlayerRobot& army, float dt) const {
  ArmyState s;
  s.along = army.distanceTravelled;
  s.side = army.robot ? army.robot->localPosition().x : 0.f;
  s.trackLength = army.trackPath ? army.trackPath->length() : 0.f;
  s.stepPerFrame = army.speed * dt;
  s.speed = army.speed;
  s.robots = army.robotSize;
  s.rows = static_cast<int>(army.rowsList.size());
  s.robotsPerRow = std::max(1, army.robotPerRow);
  s.firstRowDistance = army.firstRowDistance;
  s.rowSpacing = army.distanceBTWRows;
  s.slotSpacing = army.distBTWRobots;
  s.firstSlot = PlayerRobot::kFirstSlotX;
  size_t widest = 1;
  for (const Ref<RowRobotController>& ref : army.rowsList)
    if (const RowRobotController* row = ref) widest = std::max(widest, row->robots.size());
  if (army.robotPerRow > 0) widest = std::max(widest, static_cast<size_t>(army.robotPerRow));
  s.widestRow = static_cast<float>(widest);
  if (!army.rowsList.empty())
    if (const RowRobotController* row = army.rowsList.front()) {
      s.rowDelayFrames = row->verticleDistMultiplier;
      s.rowLeftBorder = row->leftBorder;
      s.rowRightBorder = row->rightBorder;
      // A row glides a share k of the way to its place each frame while the place runs on by
      // one step: it settles step * (1 - k) / k behind.
      const float k = clamp01(row->speed * dt);
      if (k > 0.f) s.rowGlideLag = s.stepPerFrame * (1.f - k) / k;
    }
  if (SceneObject* leader = army.robot)
    if (auto* box = leader->getComponent<BoxCollider>()) {
      const Vec3 scale = leader->lossyScale();
      s.leaderHalfWidth = 0.5f * box->size.x * scale.x;
      s.leaderHalfDepth = 0.5f * box->size.z * scale.z;
    }
  return s;
}

void Autopilot::steer(float dt) {
  InputState& in = Input::state();
  in.joystickScripted = true;
  in.joystickValue = 0.f;
  PlayerRobot* army = PlayerRobot::instance;
  if (!army || army->isLevelFinished || !army->trackPath || !army->robot) return;
  if (!course_.isFor(*army)) {
    course_.read(*army);
    plan_ = Plan{};
    passed_.clear();
  }
  const ArmyState state = readArmy(*army, dt);
  if (plan_.empty() || ++framesSincePlan_ >= kReplanFrames) {
    // A wall the last plan meant to take that has closed since was passed as planned: the
    // column follows the leader through it until its last row is through.
    const std::vector<const WallInfo*> open = course_.openWalls();
    for (const Plan::Choice& c : plan_.choices)
      if (c.wall && std::find(open.begin(), open.end(), c.wall) == open.end()) passed_.push_back(c);
    std::erase_if(passed_, [&](const Plan::Choice& c) {
      return c.wall->along + state.firstRowDistance + state.rowSpacing * static_cast<float>(state.rows) +
                 kFollowThroughSlack <
             state.along;
    });
    plan_ = makePlan(course_, state, passed_);
    framesSincePlan_ = 0;
  }
  // The joystick that brings the leader to the planned offset at its next place on the track
  // (the army's own sideways step: value * verticalSpeed * clamp01(dt * verticalSpeed)).
  const float perUnit = army->verticalSpeed * clamp01(dt * army->verticalSpeed);
  if (perUnit <= 0.f) return;
  const float target = plan_.offsetAt(state.along + kSteerLeadFrames * state.stepPerFrame);
  in.joystickValue = std::clamp((target - state.side) / perUnit, -1.f, 1.f);
}

void Autopilot::observe(long long frame) {
  const PlayerRobot* army = PlayerRobot::instance;
  if (levelEnded()) return;
  result_.robotsLeft = army ? army->robotSize : 0;
  if (army && army->isLevelFinished) {
    result_.outcome = army->isReachedEnd ? "won" : "failed";
    result_.frame = frame;
  }
}

}  // namespace bm
