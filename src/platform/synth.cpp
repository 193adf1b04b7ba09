#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "platform/assert.h"

namespace bm {

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPeak = 0.85;      // normalized peak, headroom for mixing a few clips
constexpr double kFadeIn = 0.002;   // seconds; short, so that attacks stay sharp
constexpr double kFadeOut = 0.008;  // seconds
constexpr double kDcCutoff = 20.0;  // Hz; filtered noise and sweeps drift off zero

// --- building blocks --------------------------------------------------------------------------

uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// White noise from xorshift64*: the same seed gives the same stream on every platform.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(splitMix(seed) | 1u) {}
  /// Uniform in [-1, 1).
  double white() { return double(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
  /// Uniform in [0, 1).
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  uint64_t state_;
};

// Phase accumulator: a frequency that changes every sample still gives a smooth wave.
class Osc {
 public:
  /// Advances by one sample at `freq` Hz and returns the phase before the step, in [0, 1).
  double step(double freq) {
    double p = phase_;
    phase_ += freq / kRate;
    phase_ -= std::floor(phase_);
    return p;
  }
  double sine(double freq) { return std::sin(kTwoPi * step(freq)); }
  double triangle(double freq) { return 4.0 * std::fabs(step(freq) - 0.5) - 1.0; }
  /// A square with rounded edges (odd harmonics that fall off fast, so no harsh aliasing).
  double softSquare(double freq, double hardness) {
    return std::tanh(hardness * std::sin(kTwoPi * step(freq))) / std::tanh(hardness);
  }
  /// A sawtooth built from its first `harmonics` partials: brassy without aliasing.
  double saw(double freq, int harmonics) {
    double p = step(freq);
    double v = 0.0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(kTwoPi * p * h) / h;
    return v * (2.0 / 3.14159265358979);
  }

 private:
  double phase_ = 0.0;
};

class LowPass {  // one pole, 6 dB per octave
 public:
  double step(double x, double cutoff) {
    y_ += (1.0 - std::exp(-kTwoPi * cutoff / kRate)) * (x - y_);
    return y_;
  }

 private:
  double y_ = 0.0;
};

class HighPass {
 public:
  double step(double x, double cutoff) { return x - low_.step(x, cutoff); }

 private:
  LowPass low_;
};

// State-variable filter, band-pass output; `damping` is 1/Q.
class BandPass {
 public:
  double step(double x, double centre, double damping) {
    const double f = 2.0 * std::sin(3.14159265358979 * centre / kRate);
    low_ += f * band_;
    const double high = x - low_ - damping * band_;
    band_ += f * high;
    return band_;
  }

 private:
  double low_ = 0.0;
  double band_ = 0.0;
};

double decay(double t, double tau) { return std::exp(-t / tau); }
double attack(double t, double rise) { return t < rise ? t / rise : 1.0; }
/// Exponential glide from f0 to f1 over `dur` seconds, then holds f1.
double glide(double f0, double f1, double t, double dur) {
  return f0 * std::pow(f1 / f0, std::clamp(t / dur, 0.0, 1.0));
}

// Noise through two low-pass poles whose cutoff falls from floor + range towards floor (time
// constant `tau`, seconds): the rumble of a blast, darkening as it fades.
class Rumble {
 public:
  double step(double noise, double t, double floor, double range, double tau) {
    const double cutoff = floor + range * decay(t, tau);
    return second_.step(first_.step(noise, cutoff), cutoff);
  }

 private:
  LowPass first_, second_;
};

// Sparse random impulses ringing a band: bits of debris or splinters falling. An impulse comes
// with a chance of `density` per sample at first, thinning out with time constant `tau`.
class Debris {
 public:
  double step(Noise& noise, double t, double density, double tau, double strength, double centre, double damping) {
    const double impulse = noise.unit() < density * decay(t, tau) ? noise.white() * strength : 0.0;
    return band_.step(impulse, centre, damping);
  }

 private:
  BandPass band_;
};

// A note that starts at `start`, rises over `rise` and dies away with time constant `tau`;
// silent before its start and after `start + length`.
double noteEnvelope(double t, double start, double length, double rise, double tau) {
  const double u = t - start;
  if (u < 0.0 || u > length) return 0.0;
  const double tailStart = length - 0.03;  // a short release avoids a step at the note's end
  const double release = u > tailStart ? (length - u) / 0.03 : 1.0;
  return attack(u, rise) * decay(u, tau) * release;
}

// Renders `seconds` of `voice(t)` and finishes the clip: DC removed, fades, peak-normalized.
AudioClip render(std::string name, double seconds, const std::function<double(double)>& voice) {
  const size_t n = size_t(std::lround(seconds * kRate));
  std::vector<double> buf(n);
  HighPass dc;
  for (size_t i = 0; i < n; ++i) buf[i] = dc.step(voice(double(i) / kRate), kDcCutoff);

  // Raised-cosine fades: the first and last samples become exactly 0.
  const size_t in = std::min(n / 2, size_t(kFadeIn * kRate));
  const size_t out = std::min(n / 2, size_t(kFadeOut * kRate));
  for (size_t i = 0; i < in; ++i) buf[i] *= 0.5 - 0.5 * std::cos(3.14159265358979 * double(i) / in);
  for (size_t i = 0; i < out; ++i) buf[n - 1 - i] *= 0.5 - 0.5 * std::cos(3.14159265358979 * double(i) / out);

  double peak = 0.0;
  for (double v : buf) peak = std::max(peak, std::fabs(v));
  const double gain = peak > 0.0 ? kPeak / peak : 0.0;

  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = kRate;
  clip.samples.resize(n);
  for (size_t i = 0; i < n; ++i) clip.samples[i] = float(buf[i] * gain);
  return clip;
}

// --- the clips --------------------------------------------------------------------------------

// A rifle crack: a burst of bright noise over a short, falling thump.
AudioClip soldierShot(Noise& noise) {
  HighPass crackFilter;
  BandPass bodyFilter;
  LowPass tailFilter;
  Osc thump;
  return render("soldier_shot", 0.22, [&](double t) {
    const double n = noise.white();
    const double crack = crackFilter.step(n, 1500.0) * decay(t, 0.012);
    const double body = bodyFilter.step(n, 900.0, 0.6) * decay(t, 0.035) * 1.5;
    const double low = thump.sine(glide(220.0, 70.0, t, 0.08)) * decay(t, 0.045) * 0.6;
    const double tail = tailFilter.step(n, 600.0) * decay(t, 0.09) * 0.5;
    return crack + body + low + tail;
  });
}

// A cannon: a deep sine boom gliding down, a dark noise rumble and a short blast on top.
AudioClip tankShot(Noise& noise) {
  Osc boom;
  Rumble rumbler;
  HighPass blastFilter;
  return render("tank_shot", 0.95, [&](double t) {
    const double n = noise.white();
    const double low = boom.sine(glide(120.0, 36.0, t, 0.5)) * attack(t, 0.004) * decay(t, 0.28);
    const double rumble = rumbler.step(n, t, 90.0, 500.0, 0.3) * decay(t, 0.35) * 3.0;
    const double blast = blastFilter.step(n, 300.0) * decay(t, 0.015) * 0.6;
    return low + rumble + blast;
  });
}

// A mine going off: a long noisy rumble that darkens as it fades, crackling debris, and a
// sub-bass drop underneath.
AudioClip explosion(Noise& noise) {
  Rumble rumbler;
  Debris debris;
  Osc sub;
  return render("explosion", 1.35, [&](double t) {
    const double n = noise.white();
    const double rumble = rumbler.step(n, t, 60.0, 350.0, 0.35) * attack(t, 0.01) * decay(t, 0.5) * 4.0;
    // Bits of debris: a bright band.
    const double crackle = debris.step(noise, t, 0.006, 0.3, 6.0, 2500.0, 0.3) * 0.15;
    const double drop = sub.sine(glide(70.0, 28.0, t, 1.0)) * attack(t, 0.01) * decay(t, 0.4) * 0.8;
    return rumble + crackle + drop;
  });
}

// Three bell notes going up (G5, C6, E6), each with a faint, faster-fading octave.
AudioClip gateGood() {
  struct Note {
    double start, freq;
  };
  static constexpr Note kNotes[] = {{0.0, 783.99}, {0.09, 1046.5}, {0.18, 1318.5}};
  Osc fundamental[3], octave[3];
  return render("gate_good", 0.55, [&](double t) {
    double v = 0.0;
    for (int k = 0; k < 3; ++k) {
      const Note& nt = kNotes[k];
      const double u = t - nt.start;
      const double env = noteEnvelope(t, nt.start, 0.55 - nt.start, 0.003, 0.15);
      const double f0 = fundamental[k].sine(nt.freq);
      const double f2 = octave[k].sine(2.0 * nt.freq);
      v += env * (f0 + 0.25 * f2 * decay(std::max(u, 0.0), 0.06));
    }
    return v;
  });
}

// A buzzy tone sliding down with a slight wobble: the wrong gate.
AudioClip gateBad() {
  Osc tone;
  LowPass soften;
  return render("gate_bad", 0.55, [&](double t) {
    const double wobble = 1.0 + 0.02 * std::sin(kTwoPi * 9.0 * t);
    const double f = glide(520.0, 170.0, t, 0.5) * wobble;
    const double env = attack(t, 0.005) * (t < 0.35 ? 1.0 : decay(t - 0.35, 0.06));
    return soften.step(tone.softSquare(f, 2.5), 2500.0) * env;
  });
}

// A bubble pop: a sine chirping up fast and dying at once.
AudioClip collect() {
  Osc tone, overtone;
  return render("collect", 0.12, [&](double t) {
    const double f = glide(350.0, 1400.0, t, 0.05);
    const double env = attack(t, 0.001) * decay(t, 0.035);
    return (tone.sine(f) + 0.2 * overtone.sine(2.0 * f)) * env;
  });
}

// A small electric zap: a square diving from high to low, with some hiss.
AudioClip robotHit(Noise& noise) {
  Osc tone;
  LowPass soften;
  return render("robot_hit", 0.16, [&](double t) {
    const double f = glide(1800.0, 220.0, t, 0.12);
    const double v = tone.softSquare(f, 4.0) + 0.25 * noise.white();
    return soften.step(v, 5000.0) * decay(t, 0.05);
  });
}

// C5, E5, G5 as a quick arpeggio, then C6 over G5, held and ringing out.
AudioClip win() {
  struct Note {
    double start, length, freq, gain, tau;
  };
  static constexpr Note kNotes[] = {
      {0.00, 0.14, 523.25, 0.8, 0.10}, {0.12, 0.14, 659.26, 0.8, 0.10}, {0.24, 0.14, 783.99, 0.8, 0.10},
      {0.36, 0.89, 1046.5, 1.0, 0.35}, {0.36, 0.89, 783.99, 0.4, 0.30},
  };
  constexpr int kCount = int(sizeof(kNotes) / sizeof(kNotes[0]));
  Osc body[kCount], shine[kCount];
  return render("win", 1.25, [&](double t) {
    double v = 0.0;
    for (int k = 0; k < kCount; ++k) {
      const Note& nt = kNotes[k];
      const double env = noteEnvelope(t, nt.start, nt.length, 0.004, nt.tau);
      const double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * std::max(t - nt.start, 0.0));
      const double f = nt.freq * vibrato;
      v += env * nt.gain * (body[k].triangle(f) + 0.3 * shine[k].sine(2.0 * f));
    }
    return v;
  });
}

// Four notes stepping down by semitones (G4, F#4, F4, E4); the last one sags and wavers.
AudioClip fail() {
  static constexpr double kFreqs[] = {392.0, 369.99, 349.23, 329.63};
  Osc tone;
  LowPass soften;
  return render("fail", 1.3, [&](double t) {
    const int k = std::min(int(t / 0.28), 3);
    const double start = 0.28 * k;
    const double length = k < 3 ? 0.26 : 1.3 - start;
    const double u = t - start;
    double f = kFreqs[k];
    if (k == 3) f *= glide(1.0, 0.94, u, 0.4) * (1.0 + 0.012 * std::sin(kTwoPi * 6.0 * u));
    const double env = noteEnvelope(t, start, length, 0.02, k < 3 ? 1.0 : 0.5);
    return soften.step(tone.saw(f, 6), 1400.0) * env;
  });
}

// A UI tick: a bright ping, a touch of noise and a soft low knock, all over in a few ms.
AudioClip click(Noise& noise) {
  Osc ping, knock;
  HighPass hiss;
  return render("click", 0.06, [&](double t) {
    return ping.sine(2000.0) * decay(t, 0.006) + hiss.step(noise.white(), 3000.0) * decay(t, 0.002) * 0.5 +
           knock.sine(700.0) * decay(t, 0.012) * 0.4;
  });
}

// A robot springing off: a sine bending up like a plucked spring, with a rush of air that
// brightens as it rises.
AudioClip robotLeap(Noise& noise) {
  Osc spring;
  BandPass air;
  return render("robot_leap", 0.3, [&](double t) {
    const double f = glide(260.0, 950.0, t, 0.22) * (1.0 + 0.03 * std::sin(kTwoPi * 18.0 * t));
    const double tone = spring.sine(f) * attack(t, 0.006) * decay(t, 0.12);
    const double whoosh =
        air.step(noise.white(), glide(600.0, 2400.0, t, 0.25), 0.5) * attack(t, 0.04) * decay(t, 0.1) * 0.8;
    return tone + whoosh;
  });
}

// A tank blown apart: a deep boom under a struck hull. The hull rings at inharmonic partials
// (a metal plate, not a note), struck again twice as parts tear away, over a dark rumble.
AudioClip tankWreck(Noise& noise) {
  struct Partial {
    double freq, tau, gain;
  };
  static constexpr Partial kHull[] = {
      {211.0, 0.35, 1.0}, {347.0, 0.25, 0.8}, {563.0, 0.18, 0.6}, {911.0, 0.12, 0.45}, {1427.0, 0.08, 0.3}};
  static constexpr double kStrikes[] = {0.0, 0.14, 0.33};  // seconds
  static constexpr double kStrikeWeights[] = {1.0, 0.55, 0.55};
  constexpr int kPartials = int(sizeof(kHull) / sizeof(kHull[0]));
  Osc hull[kPartials], boom;
  Rumble rumbler;
  HighPass crunchFilter;
  return render("tank_wreck", 1.4, [&](double t) {
    const double n = noise.white();
    double hullSound = 0.0, crunch = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double u = t - kStrikes[k];
      if (u >= 0.0) crunch += kStrikeWeights[k] * decay(u, 0.02);
    }
    for (int p = 0; p < kPartials; ++p) {
      // Each strike sets the partial ringing again; higher partials die sooner.
      double loudness = 0.0;
      for (int k = 0; k < 3; ++k)
        if (t >= kStrikes[k]) loudness += kStrikeWeights[k] * decay(t - kStrikes[k], kHull[p].tau);
      hullSound += hull[p].sine(kHull[p].freq) * kHull[p].gain * loudness;
    }
    const double low = boom.sine(glide(95.0, 30.0, t, 0.7)) * attack(t, 0.004) * decay(t, 0.4);
    const double rumble = rumbler.step(n, t, 80.0, 420.0, 0.4) * decay(t, 0.45) * 3.0;
    return low + rumble + 0.25 * hullSound + crunchFilter.step(n, 1200.0) * crunch * 0.5;
  });
}

// A barrier blown apart: a sharp crack, a hollow thump, and splinters rattling down, thinning
// out as they fall.
AudioClip barrierBurst(Noise& noise) {
  HighPass crackFilter;
  BandPass bodyFilter;
  Debris splinters;
  Osc thump;
  return render("barrier_burst", 0.8, [&](double t) {
    const double n = noise.white();
    const double crack = crackFilter.step(n, 2000.0) * decay(t, 0.01);
    const double body = bodyFilter.step(n, 450.0, 0.7) * decay(t, 0.06) * 1.2;
    const double low = thump.sine(glide(170.0, 60.0, t, 0.12)) * attack(t, 0.002) * decay(t, 0.07) * 0.8;
    const double rattle = splinters.step(noise, t, 0.012, 0.25, 5.0, 1300.0, 0.25) * 0.2;  // a woody band
    return crack + body + low + rattle;
  });
}

constexpr std::string_view kClipNames[] = {"soldier_shot", "tank_shot",  "explosion",    "gate_good", "gate_bad",
                                           "collect",      "robot_hit",  "win",          "fail",      "click",
                                           "robot_leap",   "tank_wreck", "barrier_burst"};

}  // namespace

const std::vector<std::string_view>& gameClipNames() {
  static const std::vector<std::string_view> names(std::begin(kClipNames), std::end(kClipNames));
  return names;
}

Result<> checkGameClip(std::string_view name) {
  if (name.empty()) return {};
  for (std::string_view known : kClipNames)
    if (known == name) return {};
  std::string list;
  for (std::string_view known : kClipNames) {
    if (!list.empty()) list += ", ";
    list += known;
  }
  return refusal("no clip named \"" + std::string(name) + "\"; the game's clips are " + list);
}

std::vector<AudioClip> synthesizeGameClips(uint32_t seed) {
  // Each noisy clip draws from its own stream, so changing one clip leaves the others as they were.
  auto stream = [seed](uint64_t k) { return Noise((uint64_t(seed) << 8) ^ k); };
  Noise soldierNoise = stream(1), tankNoise = stream(2), mineNoise = stream(3), zapNoise = stream(4),
        clickNoise = stream(5), leapNoise = stream(6), wreckNoise = stream(7), burstNoise = stream(8);
  std::vector<AudioClip> clips;
  clips.reserve(std::size(kClipNames));
  clips.push_back(soldierShot(soldierNoise));
  clips.push_back(tankShot(tankNoise));
  clips.push_back(explosion(mineNoise));
  clips.push_back(gateGood());
  clips.push_back(gateBad());
  clips.push_back(collect());
  clips.push_back(robotHit(zapNoise));
  clips.push_back(win());
  clips.push_back(fail());
  clips.push_back(click(clickNoise));
  clips.push_back(robotLeap(leapNoise));
  clips.push_back(tankWreck(wreckNoise));
  clips.push_back(barrierBurst(burstNoise));
  BM_ASSERT(clips.size() == std::size(kClipNames),
            "a clip made without a name in the list, or a name without its clip");
  for (size_t i = 0; i < clips.size(); ++i)
    BM_ASSERT(clips[i].name == kClipNames[i], "the clips are made in another order than their names are listed");
  return clips;
}

const AudioClip* findClip(const std::vector<AudioClip>& clips, std::string_view name) {
  for (const AudioClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace bm
