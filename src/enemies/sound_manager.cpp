/*
 * Plays either attack sound through one shared routine that puts the clip's name on the object's
 * source and restarts it.
 */
#include "enemies/sound_manager.h"

#include "platform/object.h"
#include "platform/synth.h"

namespace bm {

void SoundManager::describe(FieldList<SoundManager>& f) {
  f.field("soldierAttack", &SoundManager::soldierAttack)
      .field("tankAttack", &SoundManager::tankAttack)
      .field("_audioSource", &SoundManager::_audioSource)
      .operation("SoldierSound", &SoundManager::SoldierSound)
      .operation("TankSound", &SoundManager::TankSound)
      .validate(&SoundManager::check);
}

Result<> SoundManager::check() const {
  for (const std::string* clip : {&soldierAttack, &tankAttack})
    if (Result<> known = checkGameClip(*clip); !known) return known;
  return {};
}

// Overwrites whatever source the field was loaded with; without an AudioSource on the object, play
// returns early and shots are silent.
void SoundManager::onStart() { _audioSource = object()->getComponent<AudioSource>(); }

void SoundManager::play(const std::string& clip) {
  AudioSource* source = _audioSource;
  if (clip.empty() || !source) return;
  source->clip = clip;
  source->Play();
}

}  // namespace bm
