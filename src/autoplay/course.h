#pragma once
// Course: what the autopilot knows of a level, in track coordinates. Every place is a distance
// along the army's track (`along`, track units) and a sideways offset from the track's centre
// line (`side`, positive to the army's right, the units of the army's own offset).
//
// The level's fixed things (gate walls, hazards, stray robots) are found once per level and
// projected onto the track once; what changes while the level runs (a gate closed, a mine
// spent, a stray collected, an object switched on or off by a gate) is read again each frame.
#include <cstdint>
#include <vector>

#include "army/player_robot.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace bm {

class Collider;
class IncreaserDecreaser;
class SingleRobotController;
class TrackPath;

/// A rectangle in track coordinates.
struct TrackBox {
  float along0 = 0.f, along1 = 0.f;
  float side0 = 0.f, side1 = 0.f;
  bool empty() const { return along1 < along0; }
};

/// One gate of a wall, as the army would meet it.
struct GateInfo {
  Ref<IncreaserDecreaser> gate;
  Ref<Collider> trigger;
  TrackBox box;
};

/// A wall: the gates of one WallParent, left to right.
struct WallInfo {
  std::vector<GateInfo> gates;
  float along = 0.f;  // the front of its nearest gate
};

/// What kills robots that touch it: an obstacle (tag "Obstacle") or an armed mine.
struct HazardInfo {
  Ref<SceneObject> object;
  Ref<Collider> collider;
  TrackBox box;
};

struct StrayInfo {
  Ref<SingleRobotController> robot;
  float along = 0.f, side = 0.f;
};

/// A tank's shell in flight, and where and when it will come down.
struct ShellInfo {
  float along = 0.f, side = 0.f;  // where it lands
  float seconds = 0.f;            // scaled seconds until it lands
  float radius = 0.f;             // its blast
};

class Course {
 public:
  /// Reads the level of `army` (its track, walls, hazards and strays).
  void read(PlayerRobot& army);
  /// Whether this course was read for `army`'s level.
  bool isFor(const PlayerRobot& army) const;

  /// Walls whose gates are all open (none taken yet), nearest first.
  std::vector<const WallInfo*> openWalls() const;
  /// The gates still open in walls where a gate has been taken (a level-object gate leaves the
  /// other one open): to be kept out of, as they would act as well.
  std::vector<const GateInfo*> leftOpenGates() const;
  const std::vector<HazardInfo>& hazards() const { return hazards_; }
  const std::vector<StrayInfo>& strays() const { return strays_; }

  /// Whether a hazard can hurt the army now: its object is active and its collider enabled.
  static bool isArmed(const HazardInfo& h);
  /// Whether a stray robot can still be collected.
  static bool isWaiting(const StrayInfo& s);
  static bool isOpen(const GateInfo& g);

  /// The shells in flight now (they are made as the level runs: read each time).
  std::vector<ShellInfo> shells() const;

  /// Track coordinates of a world point: the nearest sample of the track (first of equals).
  void project(const Vec3& world, float& along, float& side) const;

 private:
  TrackBox footprint(const Collider& c) const;
  Ref<PlayerRobot> army_;
  const TrackPath* track_ = nullptr;
  std::vector<WallInfo> walls_;
  std::vector<HazardInfo> hazards_;
  std::vector<StrayInfo> strays_;
};

}  // namespace bm
