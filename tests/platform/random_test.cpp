// The shared random source: its ranges at their edges, and the seed reaching what a level draws.
#include "platform/random.h"

#include <climits>
#include <set>

#include "test_support.h"

namespace bm::test {
namespace {

struct IntRangeCase {
  int min, max;  // as passed: max is exclusive
  int lo, hi;    // every draw must be in [lo, hi], and each value in it must come up
  const char* what;
};

const IntRangeCase kIntCases[] = {
    {5, 5, 5, 5, "empty range returns min"},
    {5, 3, 5, 5, "reversed range is empty too"},
    {0, 1, 0, 0, "one value"},
    {-5, -2, -5, -3, "negative range, max left out"},
    {-2, 3, -2, 2, "across zero"},
};

TEST(RandomTest, IntegerRangesExcludeMaxAndReachEveryOtherValue) {
  RandomSource r(1);
  for (const IntRangeCase& c : kIntCases) {
    SCOPED_TRACE(c.what);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
      const int v = r.range(c.min, c.max);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), size_t(c.hi - c.lo + 1));
  }
  // The whole int range does not overflow and is not stuck at one end.
  std::set<int> seen;
  for (int i = 0; i < 100; ++i) seen.insert(r.range(INT_MIN, INT_MAX));
  EXPECT_GT(seen.size(), 90u);
  EXPECT_EQ(seen.count(INT_MAX), 0u);
}

struct FloatRangeCase {
  float min, max;
  float lo, hi;
  const char* what;
};

const FloatRangeCase kFloatCases[] = {
    {2.5f, 2.5f, 2.5f, 2.5f, "empty range returns its one value"},
    {-3.f, -1.f, -3.f, -1.f, "negative range"},
    {1.f, -1.f, -1.f, 1.f, "swapped ends"},
    {0.1f, 0.7f, 0.1f, 0.7f, "ends that are not exact in binary"},
};

TEST(RandomTest, FloatRangesStayWithinBothEnds) {
  RandomSource r(1);
  for (const FloatRangeCase& c : kFloatCases) {
    SCOPED_TRACE(c.what);
    float least = c.hi, most = c.lo;
    for (int i = 0; i < 2000; ++i) {
      const float v = r.range(c.min, c.max);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      least = std::min(least, v);
      most = std::max(most, v);
    }
    // Spread over the range, not bunched at one end.
    EXPECT_LE(least, c.lo + 0.01f * (c.hi - c.lo));
    EXPECT_GE(most, c.hi - 0.01f * (c.hi - c.lo));
  }
}

TEST(RandomTest, FloatRangeReachesBothEndsExactly) {
  // A draw maps 24 random bits onto the range, so each end comes once in about 16.8 million
  // draws; from seed 1, both have come up within 1 << 24 draws.
  RandomSource r(1);
  bool low = false, high = false;
  for (int i = 0; i < (1 << 24) && !(low && high); ++i) {
    const float v = r.range(-2.f, 3.f);
    low = low || v == -2.f;
    high = high || v == 3.f;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
}

/// Draws on creation and every frame, as the game's components will.
class Dice : public Component {
 public:
  static constexpr const char* kTypeName = "Dice";
  static std::vector<double>& rolls() {
    static std::vector<double> r;
    return r;
  }
  void onCreate() override {
    for (int i = 0; i < 3; ++i) rolls().push_back(Random::range(0, 1000000));
    rolls().push_back(Random::range(-1.f, 1.f));
  }
  void onUpdate() override { Random::range(0, 2); }
};

class SeedTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ComponentRegistry::instance().ensure<Dice>();
    Dice::rolls().clear();
  }
  /// The draws of a level of two dice, loaded with `seed`.
  std::vector<double> rollsWithSeed(uint64_t seed) {
    Dice::rolls().clear();
    engine.setRandomSeed(seed);
    Result<> loaded = loadLevelText(kDiceLevel);
    EXPECT_TRUE(loaded) << loaded.message();
    return Dice::rolls();
  }
  static constexpr const char* kDiceLevel =
      R"({"objects": [{"name": "A", "components": [{"type": "Dice"}]}, {"name": "B", "components": [{"type": "Dice"}]}]})";
};

TEST_F(SeedTest, TheSeedDecidesWhatALevelDraws) {
  const std::vector<double> first = rollsWithSeed(7);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(rollsWithSeed(7), first);
  EXPECT_NE(rollsWithSeed(8), first);
}

TEST_F(SeedTest, EveryLevelLoadStartsTheLevelsDrawsAfresh) {
  const std::vector<double> first = rollsWithSeed(7);
  run(30);  // the dice draw every frame
  Dice::rolls().clear();
  Result<> loaded = loadLevelText(kDiceLevel);
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(Dice::rolls(), first);
}

}  // namespace
}  // namespace bm::test
