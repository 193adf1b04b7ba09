// Registers every component type of the game with the platform's registry.
#include "game_components.h"

#include "army/army_report.h"
#include "army/canvas_controller.h"
#include "army/game_manager.h"
#include "army/player_robot.h"
#include "army/robot_pools.h"
#include "army/row_robot_controller.h"
#include "enemies/mine.h"
#include "enemies/obstacles.h"
#include "enemies/soldier.h"
#include "enemies/sound_manager.h"
#include "enemies/tank.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "legacy/crowd_report.h"
#include "legacy/player_controller.h"
#include "legacy/robot_controller.h"
#include "platform/builtins.h"
#include "platform/dump.h"
#include "platform/physics/physics.h"
#include "presentation/camera_rigs.h"
#include "presentation/fading_text.h"
#include "presentation/level_title.h"
#include "presentation/screen_fit.h"
#include "units/single_robot_controller.h"

namespace bm {

// A component type missing from this list has no entry from the game's side, so level files cannot
// name it; a new one needs its header included above and a line here. Repeat calls are expected,
// which is why the types go through ensure and the report contributors below have a guard of their
// own.
void registerGameComponents() {
  auto& r = ComponentRegistry::instance();
  r.ensure<PlayerRobot>();
  r.ensure<RowRobotController>();
  r.ensure<PoolSingleRobot>();
  r.ensure<PoolingRobot>();
  r.ensure<CanvasController>();
  r.ensure<GameManager>();
  r.ensure<SingleRobotController>();
  r.ensure<CameraController>();
  r.ensure<CameraFollow>();
  r.ensure<CameraMovement>();
  r.ensure<ChaseCameraFit>();
  r.ensure<FovManager>();
  r.ensure<LookAtCamera>();
  r.ensure<FadingText>();
  r.ensure<LevelTitle>();
  r.ensure<Mine>();
  r.ensure<Obstacles>();
  r.ensure<SoundManager>();
  r.ensure<Soldier>();
  r.ensure<SoldierCollectionParent>();
  r.ensure<Tank>();
  r.ensure<TankBullet>();
  r.ensure<IncreaserDecreaser>();
  r.ensure<WallParent>();
  r.ensure<PlayerController>();
  r.ensure<RobotController>();
  r.ensure<CanvasCont>();
  // Being static, the flag outlives the call: the first run adds both contributors and sets it,
  // and later runs skip the block. Without it, a second session in the same process would hand the
  // same two functions to Report again.
  static bool reportAdded = false;  // registration may run more than once (tests, sessions)
  if (!reportAdded) {
    Report::addContributor(addArmyReport);
    Report::addContributor(addCrowdReport);
    reportAdded = true;
  }
}

// Runs the platform's, the physics and the game's registrations in turn, so one call covers the
// types of all three.
void registerAllComponents() {
  registerPlatformComponents();
  registerPhysicsComponents();
  registerGameComponents();
}

}  // namespace bm
