#include "platform/audio/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace bm {

namespace {

constexpr int kDeviceRate = 44100;

}  // namespace

struct AudioOutput::Mixer {
  struct Voice {
    int sourceId = 0;
    std::shared_ptr<const std::vector<float>> samples;  // freed only on the game thread
    double position = 0.0;                              // in clip samples
    double step = 1.0;                                  // clip samples per output frame
    float volume = 1.f;
    bool playing = false;
  };

  mutable std::mutex lock;
  std::vector<Voice> voices;  // one per source ever played; a handful
  int rate = 0;

  Voice* find(int sourceId) {
    for (Voice& v : voices)
      if (v.sourceId == sourceId) return &v;
    return nullptr;
  }

  // Runs on the audio thread: sums every playing voice into `out`, `frames` mono frames.
  void mix(float* out, int frames) {
    std::fill(out, out + frames, 0.f);
    std::lock_guard<std::mutex> guard(lock);
    for (Voice& v : voices) {
      if (!v.playing) continue;
      const std::vector<float>& s = *v.samples;
      const double end = double(s.size());
      int i = 0;
      if (v.step == 1.0) {
        // Same rate as the device: a plain scaled copy.
        size_t pos = size_t(v.position);
        for (; i < frames && pos < s.size(); ++i, ++pos) out[i] += s[pos] * v.volume;
        v.position = double(pos);
      } else {
        // Another rate: step through the clip, blending neighbouring samples.
        for (; i < frames && v.position < end; ++i, v.position += v.step) {
          const size_t k = size_t(v.position);
          const float t = float(v.position - double(k));
          const float next = k + 1 < s.size() ? s[k + 1] : 0.f;
          out[i] += (s[k] + (next - s[k]) * t) * v.volume;
        }
      }
      if (v.position >= end) v.playing = false;
    }
    // Several loud clips at once can add up past full scale; the device takes [-1, 1] only.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
  }
};

static void SDLCALL mixCallback(void* user, Uint8* stream, int bytes) {
  auto* mixer = static_cast<AudioOutput::Mixer*>(user);
  mixer->mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

AudioOutput::AudioOutput() : mixer_(std::make_unique<Mixer>()) {}

AudioOutput::~AudioOutput() { close(); }

Result<> AudioOutput::tryOpen(const char* driverName, int bufferFrames) {
  if (driverName) {
    // An override beats the SDL_AUDIODRIVER environment variable, which may name the very
    // driver that just failed; it is reset straight after, so it only steers this start.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driverName, SDL_HINT_OVERRIDE);
  }
  const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (driverName) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (started != 0) return refusal(SDL_GetError());
  const char* current = SDL_GetCurrentAudioDriver();
  if (driverName && (!current || std::string(current) != driverName)) {
    // Somebody else keeps the audio subsystem running on another driver; it cannot be
    // switched without breaking their devices.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return refusal(std::string("audio already running on driver ") + (current ? current : "(none)"));
  }

  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = mixCallback;
  want.userdata = mixer_.get();
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes, the mixer always
  // produces mono float at kDeviceRate.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    Error failed = refusal(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return failed;
  }
  device_ = device;
  ownsSubsystem_ = true;
  driver_ = current ? current : "";
  {
    std::lock_guard<std::mutex> guard(mixer_->lock);
    mixer_->rate = have.freq;
  }
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

Result<> AudioOutput::open(bool muted) {
  close();
  muted_ = muted;
  if (muted) return {};
  return openDevice();
}

void AudioOutput::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for the audio thread to leave the callback
    device_ = 0;
  }
  if (ownsSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
  }
  // The audio thread is gone: the voices (and their buffers) can go too.
  mixer_->voices.clear();
  mixer_->rate = 0;
  driver_.clear();
  fallbackReason_.clear();
  muted_ = false;
}

void AudioOutput::play(int sourceId, const AudioClip& clip, float volume) {
  if (device_ == 0) return;  // muted or silent
  if (clip.samples.empty() || clip.sampleRate <= 0) {
    stop(sourceId);
    return;
  }
  // Copy and allocate here, outside the lock, so the audio thread never waits on it.
  auto samples = std::make_shared<const std::vector<float>>(clip.samples);
  std::shared_ptr<const std::vector<float>> previous;
  {
    std::lock_guard<std::mutex> guard(mixer_->lock);
    Mixer::Voice* v = mixer_->find(sourceId);
    if (!v) {
      mixer_->voices.push_back({});
      v = &mixer_->voices.back();
      v->sourceId = sourceId;
    }
    previous = std::move(v->samples);
    v->samples = std::move(samples);
    v->position = 0.0;
    v->step = mixer_->rate > 0 ? double(clip.sampleRate) / double(mixer_->rate) : 1.0;
    v->volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    v->playing = true;
  }
  // `previous` is released here, on the game thread.
}

void AudioOutput::stop(int sourceId) {
  if (device_ == 0) return;
  std::shared_ptr<const std::vector<float>> previous;
  std::lock_guard<std::mutex> guard(mixer_->lock);
  if (Mixer::Voice* v = mixer_->find(sourceId)) {
    v->playing = false;
    previous = std::move(v->samples);
  }
  // Declared before the guard, `previous` is freed after the lock is released.
}

bool AudioOutput::isPlaying(int sourceId) const {
  if (device_ == 0) return false;
  std::lock_guard<std::mutex> guard(mixer_->lock);
  const Mixer::Voice* v = mixer_->find(sourceId);
  return v && v->playing;
}

int AudioOutput::sampleRate() const {
  std::lock_guard<std::mutex> guard(mixer_->lock);
  return mixer_->rate;
}

}  // namespace bm
