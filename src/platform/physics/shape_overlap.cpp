// Exact distance tests between collider shapes.
//
// The physics library's general convex test (GJK with EPA for penetration) finds nothing at
// all, now and then, for shapes that touch exactly, such as a robot standing on the ground: a
// trigger pair would then seem to part and meet again every few steps. These closed tests are
// exact, and cheaper than the general one for the few shapes colliders have.
#include "platform/physics/shape_overlap.h"

#include <algorithm>
#include <cmath>

namespace bm::phys {
namespace {

// Squared distance from point p (in the box's axes, relative to its centre) to the box.
float pointBoxDistance2(const Vec3& p, const Vec3& half) {
  Vec3 d = glm::max(glm::abs(p) - half, Vec3(0.f));
  return glm::dot(d, d);
}

// Whether segment q0..q1 (in the box's axes) comes within `reach` of the box. Distance to a
// convex set is convex along a line, so a golden-section search finds its smallest value.
bool segmentNearBox(const Vec3& q0, const Vec3& q1, const Vec3& half, float reach) {
  float reach2 = reach * reach;
  if (pointBoxDistance2(q0, half) <= reach2 || pointBoxDistance2(q1, half) <= reach2) return true;
  // No point of the segment comes near when its middle is further from the box than its half
  // length and the reach together.
  Vec3 mid = (q0 + q1) * 0.5f;
  float bound = reach + glm::length(q1 - q0) * 0.5f;
  if (pointBoxDistance2(mid, half) > bound * bound) return false;
  constexpr float kRatio = 0.6180339887f;
  float lo = 0.f, hi = 1.f;
  float t1 = hi - kRatio, t2 = kRatio;
  float f1 = pointBoxDistance2(q0 + (q1 - q0) * t1, half);
  float f2 = pointBoxDistance2(q0 + (q1 - q0) * t2, half);
  for (int i = 0; i < 32 && std::min(f1, f2) > reach2; ++i) {
    if (f1 <= f2) {
      hi = t2;
      t2 = t1;
      f2 = f1;
      t1 = hi - kRatio * (hi - lo);
      f1 = pointBoxDistance2(q0 + (q1 - q0) * t1, half);
    } else {
      lo = t1;
      t1 = t2;
      f1 = f2;
      t2 = lo + kRatio * (hi - lo);
      f2 = pointBoxDistance2(q0 + (q1 - q0) * t2, half);
    }
  }
  return std::min(f1, f2) <= reach2;
}

bool roundedTouchesBox(const PlacedShape& r, const PlacedShape& b, float tolerance) {
  Quat inv = glm::conjugate(b.rot);
  Vec3 q0 = inv * (r.p0 - b.centre), q1 = inv * (r.p1 - b.centre);
  return segmentNearBox(q0, q1, b.half, r.radius + tolerance);
}

// Separating axis test of two boxes, allowing a gap of `tolerance`.
bool boxesTouch(const PlacedShape& a, const PlacedShape& b, float tolerance) {
  glm::mat3 ra = glm::mat3_cast(a.rot), rb = glm::mat3_cast(b.rot);
  // Axes of b in a's frame, and b's centre in a's frame.
  float r[3][3], ar[3][3];
  Vec3 t = glm::transpose(ra) * (b.centre - a.centre);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(ra[i], rb[j]);
      ar[i][j] = std::abs(r[i][j]) + 1e-6f;  // near-parallel edges give no false axis
    }
  const Vec3& ha = a.half;
  const Vec3& hb = b.half;
  for (int i = 0; i < 3; ++i) {
    float rA = ha[i], rB = hb.x * ar[i][0] + hb.y * ar[i][1] + hb.z * ar[i][2];
    if (std::abs(t[i]) > rA + rB + tolerance) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float rA = ha.x * ar[0][j] + ha.y * ar[1][j] + ha.z * ar[2][j], rB = hb[j];
    float d = t.x * r[0][j] + t.y * r[1][j] + t.z * r[2][j];
    if (std::abs(d) > rA + rB + tolerance) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float rA = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
      float rB = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
      float d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      // The axis a_i x b_j is as long as the sine of their angle; so is the gap along it.
      float len = std::sqrt(std::max(0.f, 1.f - r[i][j] * r[i][j]));
      if (std::abs(d) > rA + rB + tolerance * len) return false;
    }
  }
  return true;
}

}  // namespace

PlacedShape PlacedShape::sphere(const Vec3& c, float r) {
  PlacedShape s;
  s.p0 = s.p1 = s.centre = c;
  s.radius = r;
  return s;
}

PlacedShape PlacedShape::capsule(const Vec3& c, const Quat& rot, float r, float halfSeg) {
  PlacedShape s;
  Vec3 up = rot * Vec3(0.f, halfSeg, 0.f);
  s.p0 = c - up;
  s.p1 = c + up;
  s.centre = c;
  s.rot = rot;
  s.radius = r;
  return s;
}

PlacedShape PlacedShape::makeBox(const Vec3& c, const Quat& rot, const Vec3& half) {
  PlacedShape s;
  s.box = true;
  s.centre = c;
  s.rot = rot;
  s.half = half;
  return s;
}

float segmentDistance(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  // Closest points a0 + s (a1 - a0) and b0 + t (b1 - b0), s and t clamped to [0, 1].
  Vec3 da = a1 - a0, db = b1 - b0, w = a0 - b0;
  float aa = glm::dot(da, da), bb = glm::dot(db, db), ab = glm::dot(da, db);
  float aw = glm::dot(da, w), bw = glm::dot(db, w);
  constexpr float kTiny = 1e-12f;
  float s = 0.f, t = 0.f;
  if (aa <= kTiny && bb <= kTiny) return glm::length(w);
  if (aa <= kTiny) {
    t = std::clamp(bw / bb, 0.f, 1.f);
  } else if (bb <= kTiny) {
    s = std::clamp(-aw / aa, 0.f, 1.f);
  } else {
    float denom = aa * bb - ab * ab;
    s = denom > kTiny * aa * bb ? std::clamp((ab * bw - bb * aw) / denom, 0.f, 1.f) : 0.f;
    t = (ab * s + bw) / bb;
    if (t < 0.f) {
      t = 0.f;
      s = std::clamp(-aw / aa, 0.f, 1.f);
    } else if (t > 1.f) {
      t = 1.f;
      s = std::clamp((ab - aw) / aa, 0.f, 1.f);
    }
  }
  return glm::length(w + da * s - db * t);
}

bool shapesTouch(const PlacedShape& x, const PlacedShape& y, float tolerance) {
  if (x.box && y.box) return boxesTouch(x, y, tolerance);
  if (x.box) return roundedTouchesBox(y, x, tolerance);
  if (y.box) return roundedTouchesBox(x, y, tolerance);
  return segmentDistance(x.p0, x.p1, y.p0, y.p1) <= x.radius + y.radius + tolerance;
}

}  // namespace bm::phys
