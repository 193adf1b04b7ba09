#pragma once
// The autopilot's planner: given the course and the army's state, which gate of each coming
// wall to take and the army's sideways offset for the stretch of track ahead.
//
// How it decides (docs/autoplay.md tells it at more length):
//  1. The gates: every way through the walls within the look-ahead is tried (one gate of each
//     wall; a wall with a single gate may also be passed by). For each, the robot count is
//     worked out gate by gate as the game does it (x n, / n in whole numbers, + n, - n), then
//     carried on through the walls beyond the look-ahead, taking the best of them. A gate that
//     acts on level objects is worth what it switches: hazards switched off (or strays
//     switched on) count for the player, the opposite against.
//  2. The path: for each way, a search over the sideways offset at stations every
//     kStationSpacing along the track finds the cheapest path, with the leader inside the
//     chosen gates, every row of the column clear of hazards, and strays picked up where that
//     is safe. A row follows the leader's offset of a few frames earlier while it runs
//     some way behind it, so the offset the leader holds at one spot is where each row will
//     be as it comes past a stretch of track behind that spot: a hazard there rules that
//     offset out for the whole stretch.
//  3. The best way is the one with the most robots at the end once the path's expected
//     losses are taken off.
#include <vector>

#include "autoplay/course.h"

namespace bm {

/// The army's state, as the planner reads it.
struct ArmyState {
  float along = 0.f;  // the leader's distance along the track
  float side = 0.f;   // the leader's sideways offset
  float trackLength = 0.f;
  float stepPerFrame = 0.f;  // track units the army runs in the coming frame (time scale included)
  int robots = 0;
  int rows = 0;
  int robotsPerRow = 8;
  float firstRowDistance = 2.f;
  float rowGlideLag = 0.f;     // how far a row runs behind its place (rows glide after it)
  float rowSpacing = 2.f;      // distance between rows
  int rowDelayFrames = 5;      // trail delay per place in the column
  float rowLeftBorder = -3.f;  // beyond these offsets a row keeps to its border
  float rowRightBorder = 3.f;
  float slotSpacing = 0.6f;      // robots in a row
  float firstSlot = -2.1f;       // offset of slot 0 from the row's centre
  float widestRow = 8;           // robots in the fullest row
  float leaderHalfWidth = 0.6f;  // the army's trigger, half its width
  float leaderHalfDepth = 0.5f;
  float speed = 5.f;  // track units per second of scaled time
};

/// The plan for the stretch ahead: the leader's offsets at the stations `alongs` (the first
/// where the leader is now), and the gate to take in each of the walls it looked at (an index
/// into the wall's gates, -1 to pass by).
struct Plan {
  std::vector<float> alongs;
  std::vector<float> offsets;
  struct Choice {
    const WallInfo* wall = nullptr;
    int gate = -1;
  };
  std::vector<Choice> choices;
  long long expectedRobots = 0;  // at the end of the walls it looked at
  double cost = 0.0;             // expected losses on the path, in robots
  bool empty() const { return offsets.empty(); }
  /// The planned offset at track distance `along` (held at the ends).
  float offsetAt(float along) const;
};

/// The robot count after a robot gate, as the army computes it (level-object gates leave it).
long long countAfterGate(long long robots, const IncreaserDecreaser& gate);

/// The plan from here. `passed`: the gates the leader has just gone through, which the column
/// is still to follow through.
Plan makePlan(const Course& course, const ArmyState& army, const std::vector<Plan::Choice>& passed = {});

}  // namespace bm
