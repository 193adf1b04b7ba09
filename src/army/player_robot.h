#pragma once
// PlayerRobot: the player's robot army. One per level, reached through `instance`.
//
// On creation it builds the starting rows; every frame it runs along the track at `speed`
// (track units per second of scaled time), turns the floating joystick into a sideways offset,
// appends one entry to each trail list, and ends the level when the track is passed (won) or
// the last robot is gone (failed). It also holds the state the rows, robots and enemies share:
// the rows (`rowsList`, front row first), the robot count, the target queues and slow motion.
//
// Distances are track units along the track path; angles are degrees; times are seconds of
// scaled time unless a name says otherwise.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/renderers.h"
#include "platform/routine.h"
#include "platform/track.h"
#include "platform/track_path.h"
#include "platform/ui.h"

namespace bm {

class Collider;
class IncreaserDecreaser;
class RowRobotController;
class SingleRobotController;

class PlayerRobot : public Component {
 public:
  static constexpr const char* kTypeName = "PlayerRobot";
  /// Slots in a row, and the layer number the army's robots live on (the project names it "Robot").
  static constexpr int kRowSlots = 8;
  static constexpr int kRobotLayer = 6;
  /// Local x of slot 0 in a row's slot holder; slot k lies at spacing * k + kFirstSlotX.
  static constexpr float kFirstSlotX = -2.1f;
  /// Local position of slot k in a row's slot holder, the slots `spacing` apart.
  static Vec3 slotPosition(float spacing, size_t k) {
    return {spacing * static_cast<float>(k) + kFirstSlotX, 0.f, 0.f};
  }
  /// The most starting rows a level may ask for (20,000 robots in full rows).
  static constexpr int kMaxStartRows = 2500;

  // ---- level values and shared state, in the order the level format lists them
  Ref<TrackPath> trackPath;
  EndOfPath endOfPathInstruction = EndOfPath::Loop;
  float speed = 5.f;
  float distanceTravelled = 5.f;
  Ref<SceneObject> robotRow;  // unused
  Ref<SceneObject> robotObj;  // turned by the steering: local rotation (0, 45 * vertical, 0)
  Ref<SceneObject> robot;     // its local x is the army's sideways offset
  // The trail: one entry per moving frame, never trimmed, newest last.
  std::vector<float> distances;
  std::vector<float> verticalDistance;
  std::vector<float> eulerY;
  int rowCount = 0;            // unused
  int robotPerRow = 0;         // 0 .. kRowSlots; 0 leaves the starting rows empty
  bool reachedFinish = false;  // unused
  Ref<FloatingJoystick> joystick;
  float verticalSpeed = 5.f;
  float distanceBTWRows = 2.f;
  float firstRowDistance = 2.f;
  float soldierDetectDist = 10.f;
  float tankDetectDist = 15.f;
  LayerMask mask;
  std::vector<Ref<Collider>> soldiers;
  float waitTime = 0.1f;
  bool stopMoving = false;
  std::vector<Ref<RowRobotController>> rowsList;
  int verticleDistMultiplier = 0;  // unused (rows have their own)
  float leftBorder = 0.f;
  float rightBorder = 0.f;
  Template singleRobot;
  int startRow = 5;  // 0 .. kMaxStartRows
  float distBTWRobotsInRow = 0.6f;
  Vec3 robotsScale{0.35f, 0.35f, 0.35f};
  float distBTWRobots = 0.6f;
  std::vector<Ref<SingleRobotController>> collectedSingleRobots;
  Routine singleRobotAddCo;
  std::vector<Ref<Collider>> tanks;
  std::vector<Ref<Collider>> barriers;
  int robotSizeForTank = 5;

 private:
  Routine attackTankCo;
  Routine barrierAttackCo;  // nothing sets it: the barrier scan always finds it empty
  Routine attackSoldierCo;

 public:
  MaterialList robotMaterials;
  Ref<SceneObject> particles;  // finish effect
  Ref<SceneObject> light;      // turned to the track's heading each frame
  Ref<WorldText> robotSizeText;
  /// The army controller of the current level (reads as null once that level is gone).
  static inline EngineInstance<PlayerRobot> instance;
  bool isReachedEnd = false;
  int robotSize = 0;

 private:
  Routine winCo;
  Routine failCo;

 public:
  Ref<SceneObject> failPanel;
  Ref<SceneObject> winPanel;
  bool isLevelFinished = false;
  /// Switches the per-frame call of every robot back on (see SingleRobotController::onUpdate);
  /// called wherever isLevelFinished becomes true.
  void wakeRobots();
  MaterialRef deathMat;
  Ref<SkinnedMeshRenderer> _skinnedMeshRenderer;
  Ref<Animator> _animator;
  float vertical = 0.f;  // this frame's steering value, -1 .. 1
  float timeScaleSpeed = 2.f;
  Routine increaseTimeCo;
  Routine decreaseTimeCo;
  float decreasedTimeScale = 0.2f;
  float waitTimeForTimeIncrease = 0.5f;

  // ---- our own additions (not level values of the army's original design)
  // The source robot deaths play on ("robot_hit"): one of the army's own, so that a death never
  // cuts off an attack sound of the level's sound player.
  Ref<AudioSource> deathSound;
  // What the army has lost so far: robots that died where they stood (shot, an obstacle, a
  // gate) and robots thrown by a blast (mines, shells). Kept for the run report.
  int robotsDied = 0;
  int robotsExploded = 0;
  // The lowest time scale any frame of this level has run at (1 until slow motion sets in).
  float lowestTimeScale = 1.f;
  // The source a stray robot joining the army plays on ("collect"), the army's own too.
  Ref<AudioSource> collectSound;
  // The source a robot taking off on a leap plays on ("robot_leap"), the army's own too.
  Ref<AudioSource> leapSound;
  // What the fights have cost the enemies: soldiers killed (leapt on or run over), tanks
  // wrecked and barriers burst. Kept for the run report.
  int soldiersKilled = 0;
  int tanksDestroyed = 0;
  int barriersBurst = 0;

  static void describe(FieldList<PlayerRobot>& f);

  void onCreate() override;
  void onUpdate() override;
  /// What the army's trigger (the box on the steered child) meets, tested in this order: a gate
  /// (tag "Wall": a robot gate closes the other gate and itself, fades, tells its wall, plays
  /// the wall's sound and grows or shrinks the army; a level-object gate fades, closes itself
  /// and switches its objects), a soldier (tag "Soldier", run down with the soldiers), a stray
  /// robot (tag "CollectableRobot": collected).
  void onTriggerEnter(Collider& other) override;

  /// Growth through a gate: the routine that adds robots for the gate `obj` with the operation
  /// `op` ("addition": numberOfRobot robots; "multiplication": robotSize * (numberOfRobot - 1),
  /// robotSize taken at the start). It shows the gate's stock, fills the free slots of the
  /// existing rows front first (one robot per waitTime / 2 seconds), then builds new front
  /// rows of robotPerRow robots and a last partial row (one per waitTime seconds), taking the
  /// gate's stock robots first and clones of singleRobot after them. A count of 0 or less, or
  /// one that would take robotSize past the largest int, adds nothing. Clears stopMoving at its
  /// end. Created, not started: the caller starts it on the army.
  Routine NewAddRobot(int numberOfRobot, SceneObject* obj, std::string op);
  /// Shrinking through a gate, within the call: "division" keeps robotSize / value robots
  /// (nothing for a value below 1), "subtraction" removes value robots, always the first robot
  /// of the front-most row that holds one; it stops once the army is empty or no row holds a
  /// robot. A robot that refuses to die (reserved or leaping) still uses up one removal.
  void DecreaseRobots(const std::string& op, int value);
  /// The placing routine for collected stray robots: places the waiting robots into free slots
  /// (PlaceInRow) and, when no row has one, makes a new front row for the next one, one new row
  /// per frame; clears singleRobotAddCo when nothing waits. Robots that died while they waited
  /// are dropped. Created, not started: see collectStray.
  Routine AddSingleRobot();
  /// A stray robot touched by the army's trigger or by one of its robots: unless it is already
  /// on its way in or dead, it is marked isAddedToArmy and listed in collectedSingleRobots, and
  /// the placing routine is started on the army (its handle stored first) if none runs.
  void collectStray(SingleRobotController& stray);

  /// Writes robotSize into the count label, as a plain decimal number.
  void UpdateRobotSizeText();
  /// Removes `row` from rowsList (its first occurrence) and renumbers the rest; a row that is
  /// not in the list changes nothing.
  void PopFromStack(RowRobotController* row);
  /// The first free robot in column order (front row first, then list order within a row),
  /// reserved by clearing its canDie; null when none is free or the army is empty.
  SceneObject* FindNearestRobot();
  /// Slow motion: blends the time scale towards decreasedTimeScale (or back towards 1) by
  /// timeScaleSpeed * frame time per frame. Each stops the opposite routine through its handle
  /// when it starts. The caller starts the routine and, as a rule, stores it in
  /// decreaseTimeCo / increaseTimeCo.
  Routine DecreaseTimeScale();
  Routine IncreaseTimeScale();
  /// The way every game component starts slow motion (SlowDown) or ends it (SpeedUp): the time
  /// scale has one blend at a time. Each first stops the blends held in decreaseTimeCo and
  /// increaseTimeCo and empties both, then creates its blend, stores it in its own handle and
  /// starts it on `owner` (so a blend that ends in its first step leaves no stale handle, and
  /// the blend ends with its owner's object).
  void SlowDown(Component& owner);
  void SpeedUp(Component& owner);

  /// The attack orders, fed by the scans of every frame. The soldier order sends one robot at
  /// each queued soldier, waitTime apart (retrying each frame while no robot is free), slows
  /// time down while it sends, and waitTimeForTimeIncrease after its queue is empty lets time
  /// speed up again unless a tank is queued; soldiers that died or lost their collider while
  /// they waited are dropped unserved. Created, not started: the scan stores it in
  /// attackSoldierCo and starts it on the army.
  Routine AttactSoldiers();
  /// The tank order: robotSizeForTank robots at each queued tank, 0.1 s apart (a tick without
  /// a free robot is lost), slowing time down from its start and letting it speed up at its end
  /// unless soldiers are queued. It ends at once, leaving attackTankCo set, when the army runs
  /// out of robots while it sends. Created, not started, like the soldier order.
  Routine AttackTanks();
  /// The barrier order, within the call: one robot at each queued barrier, front first, until
  /// no robot is free (the rest stay queued).
  void AttackBarriers();

 private:
  friend struct ArmyTestAccess;
  void buildStartingRow(int listIndex);
  /// A new empty row ("Row" with its slot holder "Slots") on the army's track, at the origin.
  RowRobotController* makeRow();
  /// Every row of rowsList moves one place back (listIndex = position + 1), for a new front row.
  void shiftRowsBack();
  /// Where a new front row starts sideways: the newest trail offset (the army's current offset
  /// while the trail is empty), held to [leftBorder, rightBorder].
  float newRowOffset() const;
  /// One robot for growth through `gate`: its first stock robot that is still alive, else a
  /// clone of singleRobot at `at` with no rotation and robotsScale. Null without either.
  SceneObject* takeGrowthRobot(IncreaserDecreaser* gate, const Vec3& at);
  /// A robot joins `row`: counted, the army's materials, under the slot holder (keeping its
  /// world placement), its collider off until it has arrived, isAddedToArmy, listed last.
  void joinRow(RowRobotController& row, SceneObject& r);
  /// Puts every robot of `row` on its slot at once, in list order.
  void snapToSlots(RowRobotController& row) const;
  /// Stores the robot's glide into slot k (distBTWRobots apart) in its startCo and starts it on
  /// the army.
  void glideIntoSlot(SingleRobotController& unit, size_t k);
  /// The trigger handler's gate branch.
  void passGate(IncreaserDecreaser& gate, Collider& entered);
  SceneObject* takeStartingRobot(const Vec3& slot);
  /// Places the oldest collected stray robot in the front-most row with a free slot; false
  /// when no robot waits or no row has a free slot.
  bool PlaceInRow();
  /// Sets every row's listIndex to its index in rowsList.
  void ChangeIndex();
  /// The soldier-group, tank and barrier scans around the army: queue what they find, switch
  /// off what they found so it is found once, and give the attack orders.
  void scanForTargets();
  /// Sends the first free robot of the army (FindNearestRobot) at the object of `target`, as a
  /// barrier when `asBarrier`; false when no robot is free.
  bool sendRobot(Collider& target, bool asBarrier);
  /// Drops the front entries of `soldiers` that can no longer be fought: collider gone, or
  /// soldier dead.
  void dropFallenSoldiers();
  /// Speeds time up again once neither queue holds a target and no speed-up runs.
  void speedUpIfQuiet();
  Routine Win();
  Routine Fail();
  void Die();
  /// Stops and empties both slow-motion handles.
  void stopTimeBlends();
};

/// The materials of a robot's body renderer become `materials` (in list order).
void giveRobotMaterials(SceneObject& robot, const MaterialList& materials);

}  // namespace bm
