#pragma once
// Sound sources and the requests they leave for the sound backend.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

/// Plays one clip at a time: playing a new clip replaces the one that plays.
class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  std::string clip;           // one of the synthesized clips (gameClipNames()), or empty for none
  float volume = 1.f;         // 0 to 1
  int playCount = 0;          // how often Play was called
  bool playOnEnable = false;  // plays `clip` each time the source becomes active and enabled

  /// Starts `clip` from its beginning, replacing what this source plays; without a clip it
  /// does nothing (what plays goes on).
  void Play();
  void Stop();
  void onEnable() override {
    if (playOnEnable) Play();
  }
  /// A clip the game does not make, or a volume outside [0, 1].
  Result<> check() const;
  static void describe(FieldList<AudioSource>& f) {
    f.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("playCount", &AudioSource::playCount)
        .field("playOnEnable", &AudioSource::playOnEnable)
        .operation("Play", &AudioSource::Play)
        .operation("Stop", &AudioSource::Stop)
        .validate(&AudioSource::check);
  }
};

/// What the sound backend must play, in call order. Each engine keeps its own list
/// (Engine::audioRequests; Audio::requests() is the current engine's), hands the frame's requests
/// to its sound hook and empties the list at the end of every frame (Engine::soundHook).
struct AudioRequest {
  uint32_t source;   // slot of the AudioSource
  std::string clip;  // empty = stop
  float volume;
};
namespace Audio {
std::vector<AudioRequest>& requests();
}

}  // namespace bm
