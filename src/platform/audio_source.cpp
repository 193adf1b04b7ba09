#include "platform/audio_source.h"

#include <nlohmann/json.hpp>

#include "platform/synth.h"

namespace bm {

std::vector<AudioRequest>& Audio::requests() {
  static std::vector<AudioRequest> r;
  return r;
}

void AudioSource::Play() {
  ++playCount;
  if (clip.empty()) return;  // an empty request would mean stop
  Audio::requests().push_back({slot(), clip, volume});
}

void AudioSource::Stop() { Audio::requests().push_back({slot(), "", 0.f}); }

Result<> AudioSource::check() const {
  if (Result<> known = checkGameClip(clip); !known) return known;
  if (!(volume >= 0.f && volume <= 1.f)) return refusal("volume must be from 0 to 1, got " + nlohmann::json(volume).dump());
  return {};
}

}  // namespace bm
