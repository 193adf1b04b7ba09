// Exact shape tests: each case places two shapes a known distance apart (or into each other)
// and checks the answer just inside and just outside that distance.
#include "platform/physics/shape_overlap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace bm::phys {
namespace {

// Checks shapesTouch against pairs of spheres, capsules and boxes whose true distance is worked
// out by hand. Each row of the table holds two placed shapes and their gap, and one parameterised
// test runs once per row. It asks the question in both argument orders, with margins slightly
// above and slightly below the gap. The constants here feed the table, so they must stay above it:
// constants in one file are initialised from top to bottom.
const Quat kNoTurn(1.f, 0.f, 0.f, 0.f);
Quat turn(float degrees, const Vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// A capsule's last number is half its core segment, without the round end: the sphere over the
// capsule's end has 2 - 1 - 0.25 - 0.5 = 0.25. A box takes half sizes.
struct Case {
  const char* name;
  PlacedShape a, b;
  float gap;  // true distance between the shapes; negative when they overlap
};

// GoogleTest finds this by its name and the namespace of Case, and prints the row's name in place
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const float kRoot2 = std::sqrt(2.f);
const Vec3 kHalf(0.5f);

const Case kCases[] = {
    {"spheres side by side", PlacedShape::sphere(Vec3(0.f), 0.5f), PlacedShape::sphere({1.3f, 0.f, 0.f}, 0.3f), 0.5f},
    {"spheres exactly touching", PlacedShape::sphere(Vec3(0.f), 0.5f), PlacedShape::sphere({0.f, 1.f, 0.f}, 0.5f), 0.f},
    {"sphere beside a capsule's side", PlacedShape::capsule(Vec3(0.f), kNoTurn, 0.25f, 1.f),
     PlacedShape::sphere({1.f, 0.5f, 0.f}, 0.25f), 0.5f},
    {"sphere over a capsule's end", PlacedShape::capsule(Vec3(0.f), kNoTurn, 0.25f, 1.f),
     PlacedShape::sphere({0.f, 2.f, 0.f}, 0.5f), 0.25f},
    {"capsules crossing at right angles", PlacedShape::capsule(Vec3(0.f), kNoTurn, 0.2f, 1.f),
     PlacedShape::capsule({0.f, 0.f, 1.f}, turn(90.f, kForward), 0.3f, 1.f), 0.5f},
    {"capsules side by side", PlacedShape::capsule(Vec3(0.f), kNoTurn, 0.25f, 0.5f),
     PlacedShape::capsule({0.6f, 0.3f, 0.f}, kNoTurn, 0.25f, 0.5f), 0.1f},
    {"capsules end to end", PlacedShape::capsule(Vec3(0.f), kNoTurn, 0.25f, 0.5f),
     PlacedShape::capsule({0.f, 1.6f, 0.f}, kNoTurn, 0.25f, 0.5f), 0.1f},
    {"capsule tilted over a capsule's end", PlacedShape::capsule(Vec3(0.f), turn(90.f, kRight), 0.1f, 1.f),
     PlacedShape::capsule({0.f, 0.f, 1.3f}, kNoTurn, 0.1f, 1.f), 0.1f},
    {"sphere off a box face", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::sphere({0.f, 0.f, 1.f}, 0.25f), 0.25f},
    {"sphere off a box corner", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf), PlacedShape::sphere(Vec3(1.f), 0.1f),
     std::sqrt(3.f) * 0.5f - 0.1f},
    {"sphere inside a box", PlacedShape::makeBox(Vec3(0.f), kNoTurn, Vec3(2.f)), PlacedShape::sphere(Vec3(0.5f), 0.1f),
     -1.f},
    {"sphere off a turned box's corner", PlacedShape::makeBox(Vec3(0.f), turn(45.f, kUp), kHalf),
     PlacedShape::sphere({1.f, 0.f, 0.f}, 0.1f), 1.f - kRoot2 * 0.5f - 0.1f},
    {"capsule standing on a box", PlacedShape::makeBox({0.f, -0.5f, 0.f}, kNoTurn, {6.f, 0.5f, 6.f}),
     PlacedShape::capsule({1.f, 0.5f, 2.f}, kNoTurn, 0.25f, 0.25f), 0.f},
    {"capsule through a box, ends outside", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::capsule(Vec3(0.f), turn(90.f, kForward), 0.1f, 2.f), -0.6f},
    {"capsule across a box's edge", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::capsule({0.8f, 0.8f, 0.f}, turn(45.f, kForward), 0.1f, 2.f), (0.8f * kRoot2 - 0.5f * kRoot2) - 0.1f},
    {"capsule along a box face", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::capsule({0.f, 0.f, 0.9f}, turn(90.f, kForward), 0.2f, 3.f), 0.2f},
    {"boxes face to face", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::makeBox({1.2f, 0.3f, 0.f}, kNoTurn, kHalf), 0.2f},
    {"boxes exactly touching", PlacedShape::makeBox(Vec3(0.f), kNoTurn, kHalf),
     PlacedShape::makeBox({0.f, 1.f, 0.f}, turn(30.f, kUp), {0.5f, 0.5f, 0.5f}), 0.f},
    {"box inside a box", PlacedShape::makeBox(Vec3(0.f), kNoTurn, Vec3(3.f)),
     PlacedShape::makeBox(Vec3(0.5f), turn(20.f, kRight), kHalf), -1.f},
    // Two boxes turned so that their nearest edges cross at right angles: only the axis
    // across both edges separates them.
    {"boxes edge to edge", PlacedShape::makeBox(Vec3(0.f), turn(45.f, kForward), kHalf),
     PlacedShape::makeBox({kRoot2 + 0.05f, 0.f, 0.f}, turn(45.f, kUp), kHalf), 0.05f},
};

class ShapeOverlap : public ::testing::TestWithParam<Case> {};

TEST_P(ShapeOverlap, TouchesExactlyWithinItsGap) {
  const Case& c = GetParam();
  // Room for float rounding in both the gap and the answer. It has to stay well below the smallest
  // positive gap in the table, 0.05, or the check just inside that gap would prove nothing.
  constexpr float kSlack = 2e-3f;
  // Both orders must give the same answer, whichever kind of shape comes first.
  for (bool swap : {false, true}) {
    const PlacedShape& x = swap ? c.b : c.a;
    const PlacedShape& y = swap ? c.a : c.b;
    SCOPED_TRACE(swap ? "swapped" : "as listed");
    // Only the sign of a negative gap counts: -0.6 and -1 both just mean overlapping, and the
    // depth is not checked.
    if (c.gap < 0.f) {
      EXPECT_TRUE(shapesTouch(x, y, 0.f));
      continue;
    }
    // The third argument is a margin, and shapes no further apart than it count as touching. For a
    // gap of 0.5, a margin of 0.502 must touch while 0.498 and 0 must not.
    EXPECT_TRUE(shapesTouch(x, y, c.gap + kSlack));
    // Rows with a gap of 0 stay out of this branch, as 0 - 0.002 would ask about a negative
    // margin.
    if (c.gap > kSlack) {
      EXPECT_FALSE(shapesTouch(x, y, c.gap - kSlack));
      EXPECT_FALSE(shapesTouch(x, y, 0.f));
    } else {
      EXPECT_TRUE(shapesTouch(x, y, 0.f + kSlack)) << "touching counts";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, ShapeOverlap, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  // Test names may hold only letters, digits and underscores, so "spheres side by side" becomes
  // spheres_side_by_side. Names must also be unique, so two rows may not differ in punctuation
  // alone. The cast is needed because isalnum is undefined for negative char values.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
}  // namespace bm::phys
