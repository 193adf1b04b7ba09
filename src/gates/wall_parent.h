#pragma once
// WallParent: the wall object that carries a pair of gates (IncreaserDecreaser children side
// by side), so that the player steers the army through one of them.
#include <string>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace bm {

class WallParent : public Component {
 public:
  static constexpr const char* kTypeName = "WallParent";
  /// The same four operations as a gate's; nothing reads this one.
  enum class Operations : int32_t { multiplication = 0, division = 1, addition = 2, subtraction = 3 };

  bool done = false;  // set by the first DoOperation of the older crowd scheme

  // ---- our own additions: the wall's sounds when the army passes one of its gates, each on a
  // source of the wall's own ("gate_good" for a gate that helps the player, "gate_bad"
  // otherwise), so that they never cut off the army's or the level's other sounds.
  Ref<AudioSource> goodSound;
  Ref<AudioSource> badSound;

  static void describe(FieldList<WallParent>& f);

  /// Told by the army when it passes the gate `obj` of this wall; it has no effect.
  void PassedTheWall(SceneObject* obj);
  /// The older crowd scheme's dispatch to its leader (PlayerController::instance): the first
  /// call sets `done` and calls Add, Div, Mult or Subt with `value` for "Addition", "Division",
  /// "Multiplication" or "Subtraction" (capitalised, unlike the gates' own names; any other
  /// name only sets `done`); every later call does nothing. Nothing in the game calls it, and
  /// with its two arguments no button can.
  void DoOperation(const std::string& operation, int value);
  /// Plays goodSound for a gate that helps the player, badSound otherwise (a missing source
  /// plays nothing).
  void playPassSound(bool goodForPlayer);
};

}  // namespace bm
