#pragma once
// Autopilot: steers the army by itself. Called once before every frame, it reads the level
// (the army controller, its place on the track, its robots, the walls, hazards and strays
// ahead), plans the path ahead (see planner.h) and sets the joystick the way an input script
// does (InputState::joystickScripted / joystickValue). After every frame it notes how the
// level ended: won, failed, or still running, with the robots left and the frame.
//
// It keeps no clock of its own and walks the scene in its own fixed order, so a level, seed
// and frame time give the same run every time.
#include <cstdint>
#include <string>

#include "autoplay/course.h"
#include "autoplay/planner.h"

namespace bm {

class Autopilot {
 public:
  /// Sets the joystick for the coming frame of `dt` seconds (before the time scale).
  void steer(float dt);
  /// After the frame numbered `frame` (1 for the first): notes the level's end when it comes.
  void observe(long long frame);

  struct Result {
    std::string outcome = "running";  // "won", "failed" or "running"
    int robotsLeft = 0;               // when the level ended, else now
    long long frame = 0;              // the frame the level ended on (0: not yet)
  };
  const Result& result() const { return result_; }
  bool levelEnded() const { return result_.frame > 0; }
  const Plan& plan() const { return plan_; }

 private:
  ArmyState readArmy(const PlayerRobot& army, float dt) const;
  Course course_;
  Plan plan_;
  std::vector<Plan::Choice> passed_;  // gates passed whose column is still going through
  long long framesSincePlan_ = 0;
  Result result_;
};

}  // namespace bm
