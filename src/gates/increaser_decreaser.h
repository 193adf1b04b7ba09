#pragma once
// IncreaserDecreaser: one arithmetic gate of a wall's pair. It shows an operation sign and a
// number ("x3", "/2", "+5", "-8") in `text`, an icon (`sprites[targetSprite]`) in `sprite`, and
// a see-through panel; the army meets it through its trigger collider (tag "Wall").
//
// A robot gate (isTargetRobots) makes the army grow or shrink; a level-object gate switches
// prepared objects of the level on (increasing operations) or off (decreasing ones). On
// creation a gate builds its stock of robots, hidden under its first child (the stock holder):
// `value` robots for an addition, 100 for any other operation. Growth through the gate takes
// its robots from that stock first.
//
// Scene layout relied on: child 0 is the stock holder; the parent carries the WallParent.
// Times are seconds of scaled time; `speed` is per second for the icon and per frame (x 0.1)
// for the alphas.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/renderers.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace bm {

class Collider;

class IncreaserDecreaser : public Component {
 public:
  static constexpr const char* kTypeName = "IncreaserDecreaser";
  /// Robots in the stock of a gate that does not add (whatever its value).
  static constexpr int kStockSize = 100;
  /// The icon counts as gone once its local scale is this short.
  static constexpr float kGoneScale = 0.01f;
  /// Alpha taken off the text and the panel per frame of the fade-out, per unit of speed.
  static constexpr float kAlphaStep = 0.1f;

  enum class Operations : int32_t { multiplication = 0, division = 1, addition = 2, subtraction = 3 };
  enum class TargetSprites : int32_t {
    dogBotIncrease = 0,
    dogBotDecrease = 1,
    laser = 2,
    mine = 3,
    obstacle = 4,
    Soldier = 5
  };

  Operations operation = Operations::multiplication;
  /// An addition gate builds `value` stock robots when the level loads: a value beyond this is
  /// a level error rather than a level that never finishes loading.
  static constexpr int kMaxValue = 1000;
  int32_t value = 0;
  bool isTargetRobots = true;
  float speed = 3.f;                                           // fade-out speed, above 0
  TargetSprites targetSprite = TargetSprites::dogBotIncrease;  // index into sprites
  std::vector<Ref<SceneObject>> increaseObjects;               // activated by a passed increasing level-object gate
  std::vector<Ref<SceneObject>> decreaseObjects;               // deactivated by a passed decreasing level-object gate
  Vec4 increaseColor{0.f};                                     // text colour of a gate that helps the player
  Vec4 decreaseColor{0.f};                                     // text colour of a gate that harms the player
  Template robot;                                              // template of the stock robots
  Ref<WorldImage> sprite;                // shows the icon; the fade-out shrinks its object to nothing
  std::vector<Ref<SceneObject>> robots;  // the stock, taken from the front by growth
  Ref<WorldText> text;                   // sign and value
  Ref<MeshRenderer> _skinnedMesh;        // the gate's panel; its material's alpha fades out
  std::vector<std::string> sprites;      // icon names (the UI's sprites), one per TargetSprites value used
  Ref<Collider> other;                   // the other gate of the wall
  MaterialList robotMaterials;           // materials of the stock robots' bodies

  // ---- our own addition: which material slot of `_skinnedMesh` is the panel (the gate model
  // has its frame in slot 0 and its panel in slot 1). The fade-out works on the renderer's own
  // copy of that material, so fading one gate leaves every other gate that shares it alone.
  int panelSlot = 1;

  static void describe(FieldList<IncreaserDecreaser>& f);

  /// Sets the icon and the text colour and builds the hidden stock.
  void onCreate() override;
  /// Writes label() into the text.
  void onStart() override;
  /// The sign and the value as the gate shows them: "x2", "/3", "+10", "-5" ("" for an
  /// operation outside the four).
  std::string label() const;

  /// "multiplication", "division", "addition", or "subtraction" (also for any value outside
  /// the four operations).
  std::string GetOperation() const;
  /// A level-object gate's effect: increasing operations activate increaseObjects, the others
  /// deactivate decreaseObjects, in list order. It does not read isTargetRobots.
  void DoOperation();
  /// Disables the other gate's collider (for good), so the army cannot take both gates.
  void CloseOther();
  /// The fade-out: text and panel alphas fall by kAlphaStep * speed a frame, the icon shrinks
  /// by a blend at speed * frame time, until all three are gone; then both alphas read 0 and the
  /// icon's scale is zero. Created, not started: the army starts it on itself.
  Routine PlaneAnim();

  /// Good for the player: a robot gate that increases the army, or a level-object gate that
  /// decreases the level's objects.
  bool isGoodForPlayer() const;
  /// Increasing operations: multiplication and addition.
  bool isIncreasing() const;
  /// The stock holder (first child), or null for a gate without children.
  SceneObject* stockHolder() const;
  /// A division by less than 1, an icon index outside sprites, a robot gate without `other`,
  /// a panel slot outside the renderer's materials.
  Result<> check() const;

 private:
  void buildStock();
};

template <>
struct EnumNames<IncreaserDecreaser::Operations> {
  static const std::vector<std::pair<IncreaserDecreaser::Operations, const char*>>& names();
};
template <>
struct EnumNames<IncreaserDecreaser::TargetSprites> {
  static const std::vector<std::pair<IncreaserDecreaser::TargetSprites, const char*>>& names();
};

}  // namespace bm
