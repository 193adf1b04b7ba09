#pragma once
// Uniform random numbers from a seed, identical on every machine and compiler
// (the standard library's distributions are not).
#include <cstdint>

namespace bm {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint32_t next();
  /// Uniform in [0, 1).
  float value();
  /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive);
  /// Uniform float in [minInclusive, maxInclusive], both ends reachable; with the ends swapped,
  /// in [maxInclusive, minInclusive].
  float range(float minInclusive, float maxInclusive);

 private:
  uint32_t s_[4];
};

/// The current engine's source (Engine::random). The engine reseeds it from the run's seed
/// (--seed) and the level's index whenever a level loads (Engine::setRandomSeed).
namespace Random {
RandomSource& source();
inline void seed(uint64_t s) { source().reseed(s); }
inline int range(int minInclusive, int maxExclusive) { return source().range(minInclusive, maxExclusive); }
inline float range(float minInclusive, float maxInclusive) { return source().range(minInclusive, maxInclusive); }
inline float value() { return source().value(); }
}  // namespace Random

}  // namespace bm
