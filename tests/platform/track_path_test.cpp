/*
 * Pins down how control points become an evenly sampled curve and how distances along it turn into
 * points, directions, normals and rotations. Each test builds a path whose geometry is known by
 * hand, such as a line, an L, a circle or a climb, and compares look-ups with the exact answer. A
 * path must be built before it is measured, and building again replaces what was there. The rest
 * covers distances outside the path, inputs too small to form a curve, and the way back from a
 * point in space to a distance.
 */
#include "platform/track_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace bm {
namespace {

constexpr float kPi = 3.14159265358979f;

// Compares each component on its own, so the error in length may be slightly above tol. A
// tolerance of 0 demands equal values, and a NaN component fails.
void expectNear(const Vec3& actual, const Vec3& expected, float tol, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Starts at (radius, 0, 0) and turns towards +z. The first point is not repeated at the end, so
// closing the ring is left to the closed flag of build.
std::vector<Vec3> circle(float radius, int count) {
  std::vector<Vec3> pts;
  for (int k = 0; k < count; ++k) {
    float a = 2.f * kPi * float(k) / float(count);
    pts.push_back({radius * std::cos(a), 0.f, radius * std::sin(a)});
  }
  return pts;
}

TEST(TrackPath, StraightLineHasItsLengthAndEvenSamples) {
  // Uneven control points on a line: the curve must stay on it and be measured exactly.
  PathData path;
  path.build({{0, 0, 0}, {0, 0, 3}, {0, 0, 3.5f}, {0, 0, 10}});
  EXPECT_NEAR(path.length(), 10.f, 1e-3f);
  const auto& s = path.samples();
  ASSERT_EQ(s.size(), 101u);  // 10 / 0.1 gaps
  for (size_t k = 0; k < s.size(); ++k) {
    expectNear(s[k], {0.f, 0.f, 0.1f * float(k)}, 1e-4f, "sample on the line, evenly spaced");
  }
  // 4.25 falls halfway between the samples at 4.2 and 4.3, so this checks interpolation and not
  // just a stored sample.
  expectNear(path.pointAtDistance(4.25f, EndOfPath::Stop), {0, 0, 4.25f}, 1e-4f, "between samples");
}

// Two straight legs of collinear points meeting at (0, 0, 10): the spline bends only between
// (0, 0, 8) and (2, 0, 10) and is straight elsewhere.
std::vector<Vec3> lShape() {
  return {{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {0, 0, 10}, {2, 0, 10}, {6, 0, 10}, {10, 0, 10}};
}

struct EndRuleCase {
  EndOfPath rule;
  float d;
  float expectedZ;
};

TEST(TrackPath, EndRulesMapDistancesOnAStraightPath) {
  PathData path;
  path.build({{0, 0, 0}, {0, 0, 10}});
  // Loop wraps by the length of 10: -21 + 30 = 9, and 10 itself is already the start of the next
  // lap. Reverse repeats every 20 and mirrors the second half: -12 becomes 8, 11 becomes 20 - 11 =
  // 9, and 21 becomes 1. Stop clamps to 0 and 10.
  const EndRuleCase cases[] = {
      {EndOfPath::Loop, -1.f, 9.f},    {EndOfPath::Loop, -21.f, 9.f},    {EndOfPath::Loop, 0.f, 0.f},
      {EndOfPath::Loop, 5.f, 5.f},     {EndOfPath::Loop, 10.f, 0.f},     {EndOfPath::Loop, 11.f, 1.f},
      {EndOfPath::Loop, 25.f, 5.f},    {EndOfPath::Reverse, -1.f, 1.f},  {EndOfPath::Reverse, -12.f, 8.f},
      {EndOfPath::Reverse, 5.f, 5.f},  {EndOfPath::Reverse, 10.f, 10.f}, {EndOfPath::Reverse, 11.f, 9.f},
      {EndOfPath::Reverse, 20.f, 0.f}, {EndOfPath::Reverse, 21.f, 1.f},  {EndOfPath::Stop, -1.f, 0.f},
      {EndOfPath::Stop, 5.f, 5.f},     {EndOfPath::Stop, 10.f, 10.f},    {EndOfPath::Stop, 11.f, 10.f},
  };
  for (const EndRuleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << int(c.rule) << " d " << c.d);
    expectNear(path.pointAtDistance(c.d, c.rule), {0, 0, c.expectedZ}, 1e-3f, "point");
    // The direction is the path's own, also while Reverse runs back.
    expectNear(path.directionAtDistance(c.d, c.rule), kForward, 1e-5f, "direction");
  }
}

struct FrameCase {
  const char* name;
  std::vector<Vec3> points;
  float d;
  Vec3 forward;
  Vec3 up;
};

TEST(TrackPath, RotationFacesAlongThePathWithItsNormalAsUp) {
  // Component of a unit vector at 45 degrees. On the ramp, forward (0, h, h) and up (0, h, -h)
  // have a dot product of h*h - h*h = 0, so up leans back from the slope instead of staying
  // vertical.
  const float h = std::sqrt(0.5f);
  const FrameCase cases[] = {
      {"along +x", {{0, 0, 0}, {10, 0, 0}}, 4.f, kRight, kUp},
      {"along -z", {{0, 1, 0}, {0, 1, -6}}, 2.f, -kForward, kUp},
      {"ramp up along +z", {{0, 0, 0}, {0, 5, 5}}, 3.f, {0, h, h}, {0, h, -h}},
      {"L first leg", lShape(), 3.f, kForward, kUp},
      {"L second leg", lShape(), -3.f, kRight, kUp},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathData path;
    path.build(c.points);
    const float d = c.d < 0.f ? path.length() + c.d : c.d;  // negative: from the end
    expectNear(path.directionAtDistance(d, EndOfPath::Stop), c.forward, 1e-4f, "direction");
    expectNear(path.normalAtDistance(d, EndOfPath::Stop), c.up, 1e-4f, "normal");
    // The rotation must agree with the separate direction and normal look-ups: it carries the
    // forward axis onto the first and the up axis onto the second.
    const Quat q = path.rotationAtDistance(d, EndOfPath::Stop);
    expectNear(q * kForward, c.forward, 1e-4f, "rotated forward");
    expectNear(q * kUp, c.up, 1e-4f, "rotated up");
  }
}

TEST(TrackPath, LShapedPathRoundsItsCornerThroughTheCornerPoint) {
  PathData path;
  path.build(lShape());
  // The curve passes through the corner, so it is longer than the two legs (10 + 10), but
  // only by the small swing of its rounded bend.
  EXPECT_GT(path.length(), 20.01f);
  EXPECT_LT(path.length(), 20.5f);
  float nearestToCorner = 1e9f;
  for (const Vec3& p : path.samples()) nearestToCorner = std::min(nearestToCorner, glm::length(p - Vec3(0, 0, 10)));
  // With samples about 0.1 apart, a curve through the corner has one within about 0.05 of it. The
  // limit leaves a little room above that.
  EXPECT_LT(nearestToCorner, 0.06f);
  expectNear(path.pointAtDistance(3.f, EndOfPath::Stop), {0, 0, 3}, 1e-4f, "first leg");
  // The leg is straight from x = 2 to x = 10, so 3 back from the end is x = 7. Measuring from the
  // end keeps the bend's extra length out of the expected value.
  expectNear(path.pointAtDistance(path.length() - 3.f, EndOfPath::Stop), {7, 0, 10}, 1e-3f,
             "second leg, measured from the end");
  expectNear(path.samples().back(), {10, 0, 10}, 1e-5f, "ends on the last point");
}

TEST(TrackPath, ClosedCircleIsSmoothEvenAndRoundTheRightLength) {
  const float r = 5.f;
  PathData path;
  path.build(circle(r, 16), /*closed=*/true);
  EXPECT_TRUE(path.closed());
  // The circumference is about 31.416, and 0.1 % of it allows an error of about 0.031.
  EXPECT_NEAR(path.length(), 2.f * kPi * r, 1e-3f * 2.f * kPi * r);

  const auto& s = path.samples();
  ASSERT_GE(s.size(), 300u);
  // There is one gap fewer than samples, because the closing sample repeats the first point.
  const float step = path.length() / float(s.size() - 1);
  for (size_t k = 0; k + 1 < s.size(); ++k) {
    // Even by arc length (not by spline parameter) and close to the circle.
    ASSERT_NEAR(glm::length(s[k + 1] - s[k]), step, 1e-3f) << "gap " << k;
    ASSERT_NEAR(glm::length(s[k]), r, 0.01f * r) << "sample " << k;
  }
  // Passes through every control point.
  for (const Vec3& c : circle(r, 16)) {
    float nearest = std::numeric_limits<float>::max();
    for (const Vec3& p : s) nearest = std::min(nearest, glm::length(p - c));
    EXPECT_LT(nearest, step) << c.x << "," << c.z;
  }
  // The seam: start and end coincide, and the tangent runs on smoothly across it.
  expectNear(path.pointAtDistance(path.length(), EndOfPath::Stop), s.front(), 1e-5f, "seam point");
  // Loop maps -0.05 to just before the end of the lap, so the two directions lie 0.1 apart across
  // the seam. On a radius of 5 that is a turn of 0.02 rad with a cosine of about 0.9998, while a
  // kink would push it below the limit.
  const Vec3 before = path.directionAtDistance(-0.05f, EndOfPath::Loop);
  const Vec3 after = path.directionAtDistance(0.05f, EndOfPath::Loop);
  EXPECT_GT(glm::dot(before, after), 0.99f);
  expectNear(path.directionAtDistance(0.f, EndOfPath::Loop), {0, 0, 1}, 1e-3f, "tangent at the start");
  // Loop goes round: a quarter turn past a full lap.
  expectNear(path.pointAtDistance(1.25f * path.length(), EndOfPath::Loop), {0, 0, r}, 0.02f, "quarter past a lap");
}

TEST(TrackPath, VerticalStretchesStillHaveAnOrthogonalNormal) {
  // A path straight up has no "up made orthogonal"; one that bends into a climb carries the
  // normal of the bend up the straight climb.
  PathData straightUp;
  straightUp.build({{0, 0, 0}, {0, 10, 0}});
  // Only the facing is fixed here. The normal of a purely vertical path may point any way around
  // it, so the loop below checks just its length and right angle.
  expectNear(straightUp.rotationAtDistance(5.f, EndOfPath::Stop) * kForward, kUp, 1e-5f, "faces up");

  PathData climb;
  climb.build({{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {0, 3, 6}, {0, 10, 6}, {0, 20, 6}});
  for (const PathData* path : {&straightUp, &climb}) {
    // A step of 0.37 lands mostly between samples, so interpolated directions and normals must
    // come out unit length and orthogonal too.
    for (float d = 0.f; d <= path->length(); d += 0.37f) {
      const Vec3 dir = path->directionAtDistance(d, EndOfPath::Stop);
      const Vec3 nrm = path->normalAtDistance(d, EndOfPath::Stop);
      ASSERT_NEAR(glm::length(dir), 1.f, 1e-4f) << d;
      ASSERT_NEAR(glm::length(nrm), 1.f, 1e-4f) << d;
      ASSERT_NEAR(glm::dot(dir, nrm), 0.f, 1e-4f) << d;
    }
  }
  const float top = climb.length();
  expectNear(climb.directionAtDistance(top - 5.f, EndOfPath::Stop), kUp, 1e-5f, "climbing");
  // Both distances lie on the straight last stretch, at heights of about 19 and 11, so the normal
  // must not twist between them.
  expectNear(climb.normalAtDistance(top - 1.f, EndOfPath::Stop), climb.normalAtDistance(top - 9.f, EndOfPath::Stop),
             1e-5f, "carried up the climb");
}

// Repeated points collapse into one sample. A path with one distinct point answers that point for
// every distance tried, and one without points answers the origin.
struct DegenerateCase {
  const char* name;
  std::vector<Vec3> points;
  bool closed;
  Vec3 expectedPoint;
  size_t expectedSamples;
};

TEST(TrackPath, FewerThanTwoDistinctPointsGiveAnEmptyPath) {
  const DegenerateCase cases[] = {
      {"no points", {}, false, {0, 0, 0}, 0},
      {"one point", {{1, 2, 3}}, false, {1, 2, 3}, 1},
      {"one repeated point, closed", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true, {1, 2, 3}, 1},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathData path;
    path.build({{0, 0, 0}, {0, 0, 5}});  // a rebuild replaces the old path entirely
    path.build(c.points, c.closed);
    EXPECT_EQ(path.length(), 0.f);
    EXPECT_EQ(path.samples().size(), c.expectedSamples);
    for (EndOfPath rule : {EndOfPath::Loop, EndOfPath::Reverse, EndOfPath::Stop}) {
      for (float d : {-3.f, 0.f, 2.f, std::numeric_limits<float>::quiet_NaN()}) {
        // The zero tolerance demands the exact fallback values: forward as direction and up as
        // normal, which together mean no turn. NaN is among the distances because it must not leak
        // into the result.
        expectNear(path.pointAtDistance(d, rule), c.expectedPoint, 0.f, "point");
        expectNear(path.directionAtDistance(d, rule), kForward, 0.f, "direction");
        expectNear(path.normalAtDistance(d, rule), kUp, 0.f, "normal");
        expectNear(path.rotationAtDistance(d, rule) * kForward, kForward, 1e-6f, "rotation");
      }
    }
  }
}

TEST(TrackPath, NonFiniteDistancesStayOnThePath) {
  PathData path;
  path.build({{0, 0, 0}, {0, 0, 10}});
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Clamping gives infinity a meaningful place at either end. Wrapping does not, as infinity has
  // no remainder after whole laps, so Loop and Reverse answer the start, as every rule does for
  // NaN.
  expectNear(path.pointAtDistance(inf, EndOfPath::Stop), {0, 0, 10}, 1e-4f, "stop +inf");
  expectNear(path.pointAtDistance(-inf, EndOfPath::Stop), {0, 0, 0}, 1e-4f, "stop -inf");
  for (EndOfPath rule : {EndOfPath::Loop, EndOfPath::Reverse, EndOfPath::Stop})
    expectNear(path.pointAtDistance(nan, rule), {0, 0, 0}, 1e-4f, "nan");
  for (EndOfPath rule : {EndOfPath::Loop, EndOfPath::Reverse})
    expectNear(path.pointAtDistance(inf, rule), {0, 0, 0}, 1e-4f, "inf has no place in a lap");
}

TEST(TrackPath, PoseIsThePointAndRotationLookUpsBitForBit) {
  // A row reads its place and turn in one look-up; it must be the two separate ones exactly,
  // on bends, at the ends, outside the path under every rule, and on an empty path.
  struct PoseCase {
    const char* name;
    std::vector<Vec3> points;
    bool closed;
  };
  const PoseCase cases[] = {
      {"S bend", {{0, 0, 0}, {4, 0, 10}, {-3, 1, 20}, {2, 0, 31}}, false},
      {"closed circle", circle(8.f, 12), true},
      {"vertical climb", {{0, 0, 0}, {0, 0, 4}, {0, 6, 4}, {3, 6, 4}}, false},
      {"one point", {{1, 2, 3}}, false},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Compares bytes instead of values: 0 and -0 count as different, and identical NaNs count as
  // equal. It reads n floats in a row from the first component, so the vector and quaternion must
  // store theirs contiguously.
  auto same = [](const float* a, const float* b, size_t n) {
    return std::equal(a, a + n, b, [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathData path;
    path.build(c.points, c.closed);
    for (EndOfPath rule : {EndOfPath::Loop, EndOfPath::Reverse, EndOfPath::Stop}) {
      // Covers both sides of the path, the exact end, a spot between samples and a huge distance.
      // At 1e9 neighbouring floats are 64 apart, so the position within a lap is coarse, yet both
      // ways must round alike.
      for (float d : {-7.3f, 0.f, 0.05f, 3.3f, 11.17f, path.length(), path.length() + 2.5f, 1e9f, nan}) {
        SCOPED_TRACE(d);
        Vec3 point;
        Quat rotation;
        path.poseAtDistance(d, rule, point, rotation);
        const Vec3 p = path.pointAtDistance(d, rule);
        const Quat q = path.rotationAtDistance(d, rule);
        EXPECT_TRUE(same(&point.x, &p.x, 3));
        EXPECT_TRUE(same(&rotation.x, &q.x, 4));
      }
    }
  }
}

TEST(TrackPath, NearestSampleTellsWhereAPointLiesAlongThePath) {
  // The L: its first leg runs along z to 8, its last along x from 10 to the end at (10, 0, 10).
  PathData path;
  path.build(lShape());
  struct Case {
    const char* what;
    Vec3 point;
    float along;  // distance of the nearest sample, to a sample's spacing
  };
  // The point (8, 0, 7) projects onto the last leg at (8, 0, 10), which is 2 before the end.
  // Points beyond either end belong to the first or last sample.
  const Case cases[] = {
      {"beside the first leg", {3.f, 1.f, 5.f}, 5.f},
      {"before the start", {0.f, 0.f, -4.f}, 0.f},
      {"past the end", {14.f, 0.f, 10.f}, path.length()},
      {"beside the last leg", {8.f, 0.f, 7.f}, path.length() - 2.f},
  };
  for (const Case& c : cases) {
    const size_t i = path.nearestSample(c.point);
    EXPECT_NEAR(path.distanceOfSample(i), c.along, 0.06f) << c.what;
    const Vec3 d = path.samples()[i] - c.point;
    // Exhaustive check against every sample, in squared distances. Ties are allowed, so either of
    // two equally near samples passes.
    for (const Vec3& other : path.samples()) {
      const Vec3 e = other - c.point;
      EXPECT_LE(glm::dot(d, d), glm::dot(e, e)) << c.what << ": a nearer sample was passed over";
    }
  }
  // Exact equality: the last sample's distance must be the length itself, without rounding from
  // adding up or multiplying steps.
  EXPECT_EQ(path.distanceOfSample(path.samples().size() - 1), path.length());
  PathData empty;
  // A path that was never built still answers index 0, and that index maps to distance 0, so the
  // two calls can be chained without a check for emptiness.
  EXPECT_EQ(empty.nearestSample({1.f, 2.f, 3.f}), 0u);
  EXPECT_EQ(empty.distanceOfSample(0), 0.f);
}

}  // namespace
}  // namespace bm
