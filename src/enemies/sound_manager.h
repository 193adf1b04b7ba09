#pragma once
// SoundManager: the level's player of the enemies' attack sounds, the soldier's shot and the
// tank's shot, on the one AudioSource of its own object. Enemies reach it through `instance`.
// Every call replaces the source's clip and restarts it, so a shot cuts off the one before:
// attack sounds never overlap. The game's other fight sounds (leaps, hits, wrecks, bursts)
// play on sources of their own and are never cut off by a shot.
#include <string>

#include "platform/audio_source.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace bm {

class SoundManager : public Component {
 public:
  static constexpr const char* kTypeName = "SoundManager";

  std::string soldierAttack;      // clip of the soldier's shot; empty: silent
  std::string tankAttack;         // clip of the tank's shot; empty: silent
  Ref<AudioSource> _audioSource;  // the source on this object, taken before the first frame
  /// The sound player of the current level (null once that level is gone).
  static inline EngineInstance<SoundManager> instance;

  static void describe(FieldList<SoundManager>& f);
  /// Both clips empty or one of the game's clips.
  Result<> check() const;

  void onCreate() override { instance = this; }
  void onStart() override;

  /// Plays soldierAttack / tankAttack on the source; a missing clip (or source) plays nothing
  /// and leaves what plays alone.
  void SoldierSound() { play(soldierAttack); }
  void TankSound() { play(tankAttack); }

 private:
  void play(const std::string& clip);
};

}  // namespace bm
