#pragma once
// The game's sound clips, synthesized at start-up from oscillators, seeded noise, envelopes
// and filters: no sound files ship with the game.
//
// Every clip is mono float PCM in [-1, 1], peak-normalized to 0.85, with its first and last
// sample at exactly 0 (short raised-cosine fades), so starting or cutting it never clicks.
// The same seed always gives the same samples, on every run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace bm {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;      // samples per second
  std::vector<float> samples;  // mono, in [-1, 1]

  /// Duration in seconds (0 for a clip without samples or rate).
  float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f; }
};

/// Builds the game's clips, in this order:
///   "soldier_shot" short crack      "tank_shot" deep boom     "explosion" a mine's rumble
///   "gate_good"    rising chime     "gate_bad"  falling tone  "collect"   pop
///   "robot_hit"    small zap        "win"       short jingle  "fail"      sad descending notes
///   "click"        UI button tick   "robot_leap" a robot springing off
///   "tank_wreck"   a tank blown apart              "barrier_burst" a barrier blown apart
/// Each lasts between 0.05 and 1.5 seconds, at 44100 samples per second. The noise in them
/// comes from a generator seeded by `seed`; everything else is fixed. Takes about 35 ms (optimised build).
std::vector<AudioClip> synthesizeGameClips(uint32_t seed = 1);

/// The names of the clips that synthesizeGameClips makes, in its order, without making them
/// (for checking level data).
const std::vector<std::string_view>& gameClipNames();
/// Success when `name` is empty or one of gameClipNames(); otherwise the reason, listing the names.
Result<> checkGameClip(std::string_view name);

/// The clip called `name`, or nullptr.
const AudioClip* findClip(const std::vector<AudioClip>& clips, std::string_view name);

}  // namespace bm
