/*
 * A seedable generator of 32-bit numbers and the draws built on it. reseed spreads one 64-bit seed
 * over four words of state, and next advances them; value and both ranges scale a single output of
 * next. Equal seeds followed by equal calls therefore give equal results.
 */
#include "platform/random.h"

#include <algorithm>

#include "platform/engine.h"

namespace bm {
namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void RandomSource::reseed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = splitmix(x), b = splitmix(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // From an all-zero state next would return 0 forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

// xoshiro128**
uint32_t RandomSource::next() {
  uint32_t result = rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
float RandomSource::value() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

int RandomSource::range(int minInclusive, int maxExclusive) {
  // An empty range draws nothing and leaves the state unchanged.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, since the span of two ints can overflow an int. The product's high half is the
  // offset: for range(0, 10), an output of 0x80000000 gives 5.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>((static_cast<uint64_t>(next()) * span) >> 32));
}

float RandomSource::range(float minInclusive, float maxInclusive) {
  const float u = static_cast<float>(next() >> 8) / 16777215.0f;  // [0, 1]; exactly 1 at the top
  // Blending both ends (rather than min + span * u) gives exactly min at u = 0 and exactly max at
  // u = 1; the clamp catches the last-bit rounding in between.
  const float v = minInclusive * (1.f - u) + maxInclusive * u;
  return std::clamp(v, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

RandomSource& Random::source() { return Engine::current().random(); }

}  // namespace bm
