/*
 * Checks the synthesized game clips by measuring their samples. One set made with seed 1 is built
 * before the first test and shared by the whole suite, so tests must only read it. Level, length
 * and silence at the ends are read straight off the samples, while claims about pitch rest on a
 * frequency scan and a count of sign changes.
 */
#include "platform/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace bm {
namespace {

// The strongest frequency (1 % steps, 40 Hz to 3 kHz) in the clip between fractions a and b
// of its length, by a Goertzel scan.
double dominantFrequency(const AudioClip& clip, double a, double b) {
  const size_t from = size_t(a * double(clip.samples.size()));
  const size_t to = size_t(b * double(clip.samples.size()));
  double bestPower = -1.0, best = 0.0;
  // Steps grow by a factor of 1.01, so about 434 frequencies are tried with the same relative
  // precision for low and high notes. Because bestPower starts below zero, a silent or empty
  // window answers 40 Hz.
  for (double f = 40.0; f <= 3000.0; f *= 1.01) {
    const double w = 2.0 * std::cos(6.283185307179586 * f / clip.sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i) {
      const double s0 = clip.samples[i] + w * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // Squared magnitude at f, taken from the last two filter states. It is not scaled by the
    // window's length, so powers compare only within one window.
    const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

// A zero sample counts as positive. A pure tone changes sign twice per cycle, so 100 Hz gives
// about 200.
double zeroCrossingsPerSecond(const AudioClip& clip) {
  size_t crossings = 0;
  for (size_t i = 1; i < clip.samples.size(); ++i)
    crossings += (clip.samples[i] >= 0.f) != (clip.samples[i - 1] >= 0.f);
  return double(crossings) / clip.length();
}

class SynthTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { clips_ = new std::vector<AudioClip>(synthesizeGameClips(1)); }
  static void TearDownTestSuite() { delete clips_; }
  // An unknown name records a failure and yields an empty static clip, so the returned reference
  // stays valid. ASSERT_NE would not compile here, since it needs a function returning void.
  static const AudioClip& clip(const char* name) {
    const AudioClip* c = findClip(*clips_, name);
    EXPECT_NE(c, nullptr) << name;
    static const AudioClip kNone;
    return c ? *c : kNone;
  }
  static std::vector<AudioClip>* clips_;
};
std::vector<AudioClip>* SynthTest::clips_ = nullptr;

struct ClipCase {
  const char* name;
  float maxSeconds;  // short effects must stay short: they are cut off by the next one
};

TEST_F(SynthTest, EveryClipIsThereAudibleInRangeAndSilentAtItsEnds) {
  const ClipCase cases[] = {
      {"soldier_shot", 0.3f}, {"tank_shot", 1.5f},  {"explosion", 1.5f},    {"gate_good", 0.8f}, {"gate_bad", 0.8f},
      {"collect", 0.2f},      {"robot_hit", 0.25f}, {"win", 1.5f},          {"fail", 1.5f},      {"click", 0.1f},
      {"robot_leap", 0.4f},   {"tank_wreck", 1.5f}, {"barrier_burst", 1.f},
  };
  // Equal sizes here, plus exactly one match per name below, mean the set holds these clips and no
  // others.
  EXPECT_EQ(clips_->size(), std::size(cases));
  // The names that level data is checked against are the names of the clips made, in order.
  ASSERT_EQ(gameClipNames().size(), clips_->size());
  for (size_t k = 0; k < clips_->size(); ++k) EXPECT_EQ(gameClipNames()[k], (*clips_)[k].name);
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioClip& a = clip(c.name);
    EXPECT_EQ(std::count_if(clips_->begin(), clips_->end(), [&](const AudioClip& x) { return x.name == c.name; }), 1);
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_GE(a.length(), 0.05f);
    EXPECT_LE(a.length(), c.maxSeconds);
    ASSERT_FALSE(a.samples.empty());

    float peak = 0.f;
    double energy = 0.0;
    for (float s : a.samples) {
      // Tested before the peak is taken, because std::max would silently pass over a NaN here.
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
      energy += double(s) * s;
    }
    EXPECT_LT(peak, 0.9f);
    EXPECT_GT(peak, 0.8f) << "normalized to just below the limit";
    // A lone 0.9 sample among 2205 (0.05 s) has an RMS of about 0.019 and would fail.
    EXPECT_GT(std::sqrt(energy / double(a.samples.size())), 0.05) << "audible, not a lone spike";

    // No click: both ends start from silence and ramp over a few ms.
    EXPECT_EQ(a.samples.front(), 0.f);
    EXPECT_EQ(a.samples.back(), 0.f);
    const size_t ramp = 10;  // about 0.2 ms
    for (size_t i = 0; i < ramp; ++i) {
      EXPECT_LT(std::fabs(a.samples[i]), 0.05f) << "start " << i;
      EXPECT_LT(std::fabs(a.samples[a.samples.size() - 1 - i]), 0.05f) << "end " << i;
    }
  }
}

TEST_F(SynthTest, SameSeedGivesSameSamplesAndTheSeedDrivesTheNoise) {
  const std::vector<AudioClip> again = synthesizeGameClips(1);
  ASSERT_EQ(again.size(), clips_->size());
  for (size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(again[k].name, (*clips_)[k].name);
    EXPECT_EQ(again[k].samples, (*clips_)[k].samples) << again[k].name;
  }
  const std::vector<AudioClip> other = synthesizeGameClips(2);
  for (const char* noisy : {"soldier_shot", "tank_shot", "explosion"}) {
    const AudioClip* b = findClip(other, noisy);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->samples, clip(noisy).samples) << noisy;
  }
}

struct PitchCase {
  const char* name;
  bool rising;
};

TEST_F(SynthTest, TonalClipsMoveThePitchTheRightWay) {
  const PitchCase cases[] = {{"gate_good", true}, {"win", true},   {"collect", true},   {"robot_leap", true},
                             {"gate_bad", false}, {"fail", false}, {"robot_hit", false}};
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioClip& a = clip(c.name);
    // If the opening is at 400 Hz, a rising clip must later exceed 480 Hz and a falling one stay
    // below 340 Hz, both far beyond the scan's 1 % step.
    const double early = dominantFrequency(a, 0.0, 0.2);
    const double late = dominantFrequency(a, 0.6, 0.85);
    if (c.rising)
      EXPECT_GT(late, early * 1.2) << early << " Hz -> " << late << " Hz";
    else
      EXPECT_LT(late, early * 0.85) << early << " Hz -> " << late << " Hz";
  }
}

TEST_F(SynthTest, BoomsAreDeepAndTheRifleCrackIsBright) {
  for (const char* deep : {"tank_shot", "explosion"}) {
    EXPECT_LT(dominantFrequency(clip(deep), 0.0, 1.0), 150.0) << deep;
    EXPECT_LT(zeroCrossingsPerSecond(clip(deep)) * 4.0, zeroCrossingsPerSecond(clip("soldier_shot"))) << deep;
  }
}

}  // namespace
}  // namespace bm
