#pragma once
// The camera rigs. Each moves a camera once per frame after all per-frame calls and routines
// (onLateUpdate), so that it sees every object where it ends up in that frame. Which rig a
// level uses and what it follows is level data; the rigs know nothing of the game's other
// components. A rig whose followed object is missing (never set, or gone) does nothing.
//
// CameraController: keeps its own object `distance` behind the point its player looks at
// (the player's child 0), along the way the player has moved since the rig last moved, raised
// by the player's height plus `yCoord`, and looks at that point. `distance` is the length of
// the camera's offset from the player before the first frame. No smoothing: the camera is
// placed anew every frame the player moves, and not touched in a frame it does not.
//
// CameraFollow: slides `camTransform` after `target` along the world z axis with a damped
// spring (smoothTime seconds of scaled time), starting from the position of the rig's own
// object and keeping camTransform's x and y, and gives it `player`'s rotation.
//
// CameraMovement: a damped chase camera `distance` behind `target` (horizontally, along the
// camera's own heading) and `height` above it, turning towards the target's heading at
// `rotationDamping` and moving towards the wanted height at `heightDamping` (fractions per
// second of scaled time; 0 keeps the camera's own heading or height); it looks at the target.
//
// Distances are world units; angles degrees.
#include <string>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace bm {

class CameraController : public Component {
 public:
  static constexpr const char* kTypeName = "CameraController";
  Ref<SceneObject> player;  // the followed object; its child 0 is the point looked at
  Ref<SceneObject> cam;     // no behaviour uses it
  float speed = 5.f;        // no behaviour uses it
  float zDistance = 8.f;    // no behaviour uses it
  float yCoord = 9.f;       // height added above the player's own height
  bool moveOnZ = true;      // no behaviour uses it
  Vec3 vel{0.f};            // no behaviour uses it
  float smoothTime = 0.3f;  // no behaviour uses it
  float distanceZ = 0.f;    // no behaviour uses it
  Vec3 offset{0.f};         // camera position - player position, taken before the first frame
  float distance = 0.f;     // length of offset: how far behind the look-at point the camera is
  Vec3 playerPrevPos{0.f};  // the player's position when the rig last moved
  Vec3 playerMoveDir{0.f};  // the player's direction of movement since then

  static void describe(FieldList<CameraController>& f);
  /// A player that is set has a child to look at.
  Result<> check() const;

  void onStart() override;
  void onLateUpdate() override;

 private:
  /// The player and its look-at point, or null when either is missing.
  SceneObject* lookAtPoint() const;
};

class CameraFollow : public Component {
 public:
  static constexpr const char* kTypeName = "CameraFollow";
  Ref<SceneObject> target;        // only its z is used
  Ref<SceneObject> player;        // the rotation the camera copies
  Ref<SceneObject> camTransform;  // the camera, which the rig moves
  Vec3 offset{0.f};               // only z is used: the camera's z distance from target
  float smoothTime = 0.3f;        // seconds of scaled time
  Vec3 velocity{0.f};             // the spring's velocity, kept between frames
  bool isStart = true;            // following is on

  static void describe(FieldList<CameraFollow>& f);

  void onLateUpdate() override;
  /// Stops following for good: the camera stays where it is.
  void OnFinish() { isStart = false; }
  /// Puts the camera at the world origin with no rotation and zeroes the velocity; isStart
  /// stays as it is.
  void Reset();
};

class CameraMovement : public Component {
 public:
  static constexpr const char* kTypeName = "CameraMovement";
  Ref<SceneObject> target;
  float distance = 10.f;        // horizontal distance behind the target
  float height = 5.f;           // height above the target
  float rotationDamping = 0.f;  // per second
  float heightDamping = 0.f;    // per second

  static void describe(FieldList<CameraMovement>& f);

  void onLateUpdate() override;
};

}  // namespace bm
