#pragma once
// The older control scheme's crowd leader and its debug canvas.
//
// PlayerController leads a loose crowd of physics robots (RobotController, robot_controller.h)
// along the track: it moves along the track path at `speed` (world units per second of scaled
// time), pulls its robots towards itself every frame, counts them in `count` and shows the
// count in `countText`, and sends its frontmost robot (largest world z) at each soldier that
// comes within `soldierDetectDist`. Its robots are its children; a child without a
// RobotController (a camera's look-at point, a marker) is not a robot and is left alone.
//
// CanvasCont is the debug canvas: Add10() .. Add50() add that many robots to `player`.
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/track.h"
#include "platform/track_path.h"
#include "platform/ui.h"

namespace bm {

class Collider;
class RobotController;

class PlayerController : public Component {
 public:
  static constexpr const char* kTypeName = "PlayerController";
  /// Kept from the swipe steering the scheme once had; nothing reads it.
  enum class Swipe : int32_t { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

  Template robot;            // the robot cloned by Increase (carries a RobotController)
  Ref<TrackPath> trackPath;  // without one the leader stays where it was placed
  EndOfPath endOfPathInstruction = EndOfPath::Loop;
  float speed = 5.f;
  float distanceTravelled = 0.f;  // along the track, world units
  // Kept from the swipe steering; no behaviour reads them.
  float minSwipeLength = 5.f;
  Vec2 firstPressPos{0.f};
  Vec2 secondPressPos{0.f};
  Vec2 currentSwipe{0.f};
  Vec2 firstClickPos{0.f};
  Vec2 secondClickPos{0.f};
  float pointerDistance = 0.f;
  int count = 1;                                     // the robots the leader counts (not recounted from its children)
  Ref<UiText> countText;                             // shows count
  float soldierDetectDist = 10.f;                    // radius of the soldier scan, world units
  LayerMask mask;                                    // layers of the soldier scan (the soldiers' layer)
  std::vector<Ref<Collider>> soldiers;               // what the last scan that found anything found
  static inline Swipe swipeDirection = Swipe::None;  // nothing reads it
  float dragSpeed = 13.f;                            // nothing reads it
  static inline EngineInstance<PlayerController> instance;  // the level's crowd leader

  static void describe(FieldList<PlayerController>& f);

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  /// Adds `size` to count and clones `size` robots (none for a size of 0 or less) around the
  /// leader: x within 1 either side, z from 2 behind to 3 ahead, on the leader's height.
  void Increase(int size);
  void Add(int value) { Increase(value); }
  /// Makes count value times what it was, adding the robots for the difference.
  void Mult(int value) { Increase(value * count - count); }
  /// Subtraction and division take nothing away from the crowd.
  void Subt(int /*value*/) {}
  void Div(int /*value*/) {}
  /// Asks every robot child to be pulled towards the leader in its next physics step.
  void GetTogether();
  /// The child index of the robot with the largest world z (the lowest index on a tie), or -1
  /// when the leader has no robot child.
  int FindNearestRobot() const;

 private:
  void showCount();
  /// Sends one robot at each soldier of `soldiers` that is alive, while robots are left.
  void assignAttacks();
};

class CanvasCont : public Component {
 public:
  static constexpr const char* kTypeName = "CanvasCont";
  Ref<PlayerController> player;  // the leader the buttons add robots to

  static void describe(FieldList<CanvasCont>& f);
  void Add10() { add(10); }
  void Add20() { add(20); }
  void Add30() { add(30); }
  void Add40() { add(40); }
  void Add50() { add(50); }

 private:
  void add(int n);
};

}  // namespace bm
