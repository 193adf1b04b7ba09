// Angle blending and the damped spring of the camera rigs, against numbers worked by hand.
#include "platform/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace bm {
namespace {

// One row of the angle table: the arguments of a lerpAngle call, the value it must return, and the
// hand calculation as text. The angles are in degrees and need not lie within one turn, and t may
// lie outside 0 to 1, because wrapping and clamping are part of what is tested.
struct AngleCase {
  float a, b, t, expected;
  const char* working;
};

// Expected values are not normalised to one turn: the result is a plus a fraction of the wrapped
// difference. So 350 to 10 gives 360 and not 0, and a row that expected the equivalent angle
// instead would fail.
const AngleCase kAngleCases[] = {
    {10.f, 30.f, 0.5f, 20.f, "d = 20; 10 + 20 * 0.5"},
    {350.f, 10.f, 0.5f, 360.f, "d = -340 wraps to 20; 350 + 10, not wrapped back to 0"},
    {10.f, 350.f, 0.5f, 0.f, "d = 340 is above 180, so -20; 10 - 10"},
    {0.f, 180.f, 0.5f, 90.f, "d = 180 is not above 180: half a turn goes the positive way"},
    {0.f, -540.f, 0.5f, 90.f, "d = -540 wraps to 180; 0 + 90"},
    {0.f, 190.f, 1.f, -170.f, "d = 190 - 360 = -170; t = 1 lands on -170, not on 190"},
    {0.f, 90.f, 2.f, 90.f, "t clamps to 1"},
    {0.f, 90.f, -1.f, 0.f, "t clamps to 0"},
    {720.f, 45.f, 1.f, 765.f, "d = -675 wraps to 45; 720 + 45: a stays as given"},
    {-90.f, 90.f, 0.25f, -45.f, "d = 180; -90 + 45"},
};

TEST(MathTest, LerpAngleTakesTheShorterArc) {
  for (const AngleCase& c : kAngleCases) {
    SCOPED_TRACE(c.working);
    // The bound is absolute and has to cover the largest row: near 765 neighbouring floats are
    // about 0.00006 apart, so a much tighter one would reject correct rounding.
    EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expected, 1e-4f);
  }
}

// Float rounding of the hand-worked figures: relative, with a floor for the tiny ones.
float tolerance(float expected) { return std::max(1e-5f * std::fabs(expected), 1e-7f); }

// With smooth time T and frame time dt: omega = 2 / T, x = omega * dt. Every case below but one
// has x = 1, so decay = 1 / (1 + 1 + 0.48 + 0.235) = 1 / 2.715.
struct DampCase {
  // The velocity here is the one before the step; expectedVelocity below is the one that
  // smoothDamp leaves behind.
  float current, target, velocity, smoothTime, dt;
  float expected, expectedVelocity;
  const char* working;
};

const DampCase kDampCases[] = {
    {10.f, 0.f, 0.f, 2.f, 1.f, 7.366483f, -3.683241f,
     "omega 1; change 10, temp (0 + 10) * 1 = 10; v = (0 - 10) / 2.715; result (10 + 10) / 2.715"},
    {0.f, 4.f, 1.f, 1.f, 0.5f, 1.237569f, 2.946593f,
     "omega 2; change -4, temp (1 - 8) * 0.5 = -3.5; v = (1 + 7) / 2.715; result 4 - 7.5 / 2.715"},
    {10.f, 0.f, -30.f, 2.f, 1.f, 0.f, 0.f,
     "temp (-30 + 10) = -20; result (10 - 20) / 2.715 = -3.68 is past 0: lands on 0, v = 0"},
    {0.f, 0.f, 3.f, 2.f, 1.f, 1.104972f, 0.f,
     "already on the target: change 0, temp 3, v = (3 - 3) / 2.715 = 0, result 3 / 2.715; "
     "starting on the target is not passing it, so no snap"},
    {5.f, 0.f, 2.f, 1.f, 0.f, 5.f, 2.f, "dt 0: x 0, decay 1, temp 0: nothing moves, velocity kept"},
    {1.f, 0.f, 0.f, 0.f, 0.02f, 2.652607e-5f, -0.5291985f,
     "T 0 counts as 0.0001: omega 20000, x 400, decay 1 / (1 + 400 + 76800 + 15040000) = 1 / 15117201; "
     "temp 400; result 401 / 15117201, v -8000000 / 15117201"},
};

TEST(MathTest, SmoothDampFollowsTheSpringAndStopsOnTheTarget) {
  for (const DampCase& c : kDampCases) {
    SCOPED_TRACE(c.working);
    // smoothDamp updates the velocity through its argument, so each row needs a mutable copy; the
    // table itself is const.
    float v = c.velocity;
    const float result = smoothDamp(c.current, c.target, v, c.smoothTime, c.dt);
    // The floor of tolerance() matters where 0 is expected, since a purely relative bound would be
    // zero there. It also governs the 2.652607e-5 row, whose relative bound would be about
    // 2.7e-10.
    EXPECT_NEAR(result, c.expected, tolerance(c.expected));
    EXPECT_NEAR(v, c.expectedVelocity, tolerance(c.expectedVelocity));
  }
}

// The point version of DampCase: one smooth time and one frame time serve all three axes, while
// position and velocity are given per axis.
struct DampVecCase {
  Vec3 current, target, velocity;
  float smoothTime, dt;
  Vec3 expected, expectedVelocity;
  const char* working;
};

// The first two rows move along z alone and must reproduce the float cases. The third tells a stop
// per axis from a stop for the whole point: x ends at -10.31, beyond its target of 0, and must
// stay there because z is still 7.37 short.
const DampVecCase kDampVecCases[] = {
    {{0.f, 3.f, 0.f},
     {0.f, 3.f, 4.f},
     {0.f, 0.f, 1.f},
     1.f,
     0.5f,
     {0.f, 3.f, 1.237569f},
     {0.f, 0.f, 2.946593f},
     "a follow along z: x and y have no change and no velocity; z as the second float case"},
    {{0.f, 0.f, 10.f},
     {0.f, 0.f, 0.f},
     {0.f, 0.f, -30.f},
     2.f,
     1.f,
     {0.f, 0.f, 0.f},
     {0.f, 0.f, 0.f},
     "z as the overshooting float case: lands on the target, velocity zero"},
    {{1.f, 0.f, 10.f},
     {0.f, 0.f, 0.f},
     {-30.f, 0.f, 0.f},
     2.f,
     1.f,
     {-10.313076f, 0.f, 7.366483f},
     {-0.3683241f, 0.f, -3.683241f},
     "x: temp 1 - 30 = -29, result (1 - 29) / 2.715, v (-30 + 29) / 2.715; z as the first float case. "
     "x alone passes 0, but (target - current) . (result - target) = 10.31 - 73.66 < 0: not past"},
};

TEST(MathTest, SmoothDampOfAPointStopsOnlyPastThePlaneOfTheTarget) {
  for (const DampVecCase& c : kDampVecCases) {
    SCOPED_TRACE(c.working);
    Vec3 v = c.velocity;
    const Vec3 result = smoothDamp(c.current, c.target, v, c.smoothTime, c.dt);
    // Each axis gets its own tolerance, so a small error on a resting axis is not hidden by a
    // large value on a moving one.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(result[k], c.expected[k], tolerance(c.expected[k])) << "axis " << k;
      EXPECT_NEAR(v[k], c.expectedVelocity[k], tolerance(c.expectedVelocity[k])) << "axis " << k;
    }
  }
}

}  // namespace
}  // namespace bm
