// The window's frames a second: counted over the last second, and spread over the time so far
// before a second has passed.
#include "platform/frame_rate.h"

#include <gtest/gtest.h>

namespace bm::test {
namespace {

TEST(FrameRate, CountsTheFramesOfTheLastSecond) {
  FrameRate rate;
  EXPECT_EQ(rate.perSecond(), 0.0);
  double t = 100.0;
  rate.frame(t);
  EXPECT_EQ(rate.perSecond(), 0.0) << "one frame takes no time yet";
  // Steps that are exact in binary, so that no frame lies a hair either side of a second.
  for (int i = 0; i < 8; ++i) rate.frame(t += 1.0 / 16);
  EXPECT_EQ(rate.perSecond(), 16.0) << "half a second: eight frames after the first";
  for (int i = 0; i < 200; ++i) rate.frame(t += 1.0 / 64);
  EXPECT_EQ(rate.perSecond(), 64.0);
  for (int i = 0; i < 40; ++i) rate.frame(t += 1.0 / 8);
  EXPECT_EQ(rate.perSecond(), 8.0) << "the faster frames before the last second are forgotten";
}

}  // namespace
}  // namespace bm::test
