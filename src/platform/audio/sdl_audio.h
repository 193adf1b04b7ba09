#pragma once
// Sound output on SDL2: mixes the clips of numbered audio sources into the default device.
//
// A source plays one clip at a time. Playing a clip on a source replaces whatever that
// source was playing and starts the new clip from its beginning; different sources sound
// together. This mirrors a scene's audio sources: the game's sound player owns one source,
// so a new shot always cuts off the one before it.
//
// Mixing happens on SDL's audio thread (in a browser, in the page's Web Audio callbacks on the
// game's own thread). The game thread hands clips over under a mutex that the mixer holds only
// while it fills one buffer (512 frames, about 12 ms; 2048 in a browser, whose callbacks wait
// for the page's frames); the mixer never allocates or frees. Each play copies the clip's
// samples (a 1 s clip is 176 KB, a few tens of microseconds), so the caller's clip may change
// or go away right after.
//
// Which device opens is the platform's part (sdl_audio_desktop.cpp, sdl_audio_web.cpp); the
// clips and the rules above are the same everywhere. On the desktop, machines without a sound
// device (build servers, containers) are normal: when the default driver cannot open a device,
// the output falls back to SDL's "dummy" driver, which runs the mixer in real time and throws
// the result away; while a driver starts, stderr is pointed at the null device, so the sound
// libraries' own complaints never reach the player. In a browser the device is the page's Web
// Audio, and without it there is no fallback. When nothing opens the output stays silent;
// nothing here ever aborts, and the caller says what happened in one line (fallbackReason(),
// or open's error). Headless builds never link these files.
#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/synth.h"

namespace bm {

class AudioOutput {
 public:
  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Starts sound output; closes any earlier one first. `muted` opens nothing and every
  /// play stays silent; that counts as success. Otherwise opens the default device, or on the
  /// desktop the dummy driver when that fails (see fallbackReason()). Fails only when no driver
  /// at all could be started; the output then runs silent.
  Result<> open(bool muted);
  /// Stops the device and drops every source. Safe to call at any time, also twice.
  void close();

  /// Plays `clip` on source `sourceId` from its start, replacing the source's current clip.
  /// `volume` is clamped to [0, 1]. An empty clip just stops the source.
  void play(int sourceId, const AudioClip& clip, float volume = 1.f);
  /// Silences the source; a source that plays nothing is left alone.
  void stop(int sourceId);
  /// True while the source's clip has not played to its end. Always false when muted or silent.
  bool isPlaying(int sourceId) const;

  /// A device is running (a real one or the dummy driver).
  bool isOpen() const { return device_ != 0; }
  bool muted() const { return muted_; }
  /// SDL's name of the driver in use ("pulseaudio", "alsa", "dummy", ...), empty when none.
  const std::string& driver() const { return driver_; }
  /// Why the default driver failed when the dummy driver is in use; empty otherwise.
  const std::string& fallbackReason() const { return fallbackReason_; }
  /// Frames per second that the mixer produces (0 when no device runs).
  int sampleRate() const;

  struct Mixer;  // state shared with the audio thread

 private:
  /// Opens this platform's device, falling back as it does (one of the platform files).
  Result<> openDevice();
  /// Starts SDL's audio on `driverName` (null: SDL's choice) and opens the default device with
  /// buffers of `bufferFrames` (a power of two).
  Result<> tryOpen(const char* driverName, int bufferFrames);

  std::unique_ptr<Mixer> mixer_;
  unsigned device_ = 0;  // SDL_AudioDeviceID
  bool ownsSubsystem_ = false;
  bool muted_ = false;
  std::string driver_;
  std::string fallbackReason_;
};

}  // namespace bm
