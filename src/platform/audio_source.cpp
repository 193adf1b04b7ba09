#include "platform/audio_source.h"

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/synth.h"

namespace bm {

std::vector<AudioRequest>& Audio::requests() { return Engine::current().audioRequests(); }

namespace {
/// The list of the source's own engine: a source plays in the engine it belongs to.
std::vector<AudioRequest>& requestsOf(const AudioSource& s) {
  return s.object() ? s.object()->engine().audioRequests() : Audio::requests();
}
}  // namespace

void AudioSource::Play() {
  ++playCount;
  if (clip.empty()) return;  // an empty request would mean stop
  requestsOf(*this).push_back({slot(), clip, volume});
}

void AudioSource::Stop() { requestsOf(*this).push_back({slot(), "", 0.f}); }

Result<> AudioSource::check() const {
  if (Result<> known = checkGameClip(clip); !known) return known;
  if (!(volume >= 0.f && volume <= 1.f))
    return refusal("volume must be from 0 to 1, got " + nlohmann::json(volume).dump());
  return {};
}

}  // namespace bm
