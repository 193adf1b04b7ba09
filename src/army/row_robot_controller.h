#pragma once
// RowRobotController: one row of up to eight robots in the army's column.
//
// The row's object sits on the track at a fixed track distance behind the army; its first
// child is the slot holder, whose local x is the row's sideways offset and which is the parent
// of the row's robots. Slot k is the local position (spacing * k - 2.1, 0, 0). The sideways
// offset and the robots' heading come from the army's trail, delayed by
// verticleDistMultiplier frames per place in the column (listIndex 0 = front row).
//
// Rows are only made while the game runs (by the army at level start, by growth and by
// collecting), so the fields that no behaviour writes keep the defaults below.
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/track.h"
#include "platform/track_path.h"

namespace bm {

class PlayerRobot;

class RowRobotController : public Component {
 public:
  static constexpr const char* kTypeName = "RowRobotController";
  /// The fixed offsets beyond which a row sits at its border with its robots facing ahead.
  static constexpr float kBorderThreshold = 3.f;

  // Members go by size, so that they leave no holes; the description (describe) gives the
  // order of the fields in level files and dumps.
  Ref<TrackPath> trackPath;
  Ref<SceneObject> singleRobot;          // unused
  Ref<SceneObject> instPoint;            // the gate whose passing made the row
  std::vector<Ref<SceneObject>> robots;  // index in this list = slot when laid out
  EndOfPath endOfPathInstruction = EndOfPath::Loop;
  float speed = 7.f;              // blend rate of the glide along the track, per second
  float verticalSpeed = 20.f;     // blend rate of the sideways offset, per second
  float distanceTravelled = 0.f;  // recorded at creation; the motion does not use it
  int index = 0;                  // unused
  int listIndex = 0;              // place in the column, 0 = front row
  int deadRobotCount = 0;         // free slots that may be refilled
  Vec3 robotScale{1.f, 1.f, 1.f};
  int verticleDistMultiplier = 5;  // trail delay per place in the column, in frames
  float distBTWRobots = 0.6f;
  float leftBorder = -3.f;
  float rightBorder = 3.f;
  Vec3 direction{0.f};      // unused
  bool stopMoving = false;  // a marker only: rows never pause
  bool initialRow = false;  // robots already in place at creation

 private:
  Routine moveAlongPathCo;  // unused
  Routine movingCo;         // unused

 public:
  static void describe(FieldList<RowRobotController>& f);
  /// The army moves robots under a row's slot holder: a row stands at the top of the scene, and
  /// neither it nor its holder is a robot, so that no robot can end up its own ancestor.
  Result<> check() const;

  void onStart() override;

  /// The following routine; always started on the army controller. Each step glides the row
  /// towards its track point, turns it with the track and takes the sideways offset and the
  /// robots' heading from the trail; it ends once the army has passed the end of the track,
  /// or when the row itself is destroyed (it is the routine's body).
  Routine Move();

  /// The slot holder (first child), or null for a row object without children.
  SceneObject* slotHolder() const;
  /// Track distance of this row: army distance - firstRowDistance - distanceBTWRows * listIndex.
  float trackDistance(const PlayerRobot& army) const;

 private:
  /// Sends the robots to their slots from both ends inwards, four per step.
  Routine StartCo();
  void sendToSlot(int m);
  void glide(const PlayerRobot& army, float dt);
  void followTrail(const PlayerRobot& army, float dt);
};

}  // namespace bm
