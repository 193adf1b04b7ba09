#pragma once
// Exact distance tests between collider shapes placed in the world: for trigger overlaps and
// sphere queries. Spheres and capsules are both "rounded" shapes, every point within `radius`
// of a segment (a sphere's segment is a single point); boxes are exact, with sharp edges.
#include "platform/math.h"

namespace bm::phys {

struct PlacedShape {
  bool box = false;
  // Rounded shape: the segment p0..p1 and the radius around it.
  Vec3 p0{0.f}, p1{0.f};
  float radius = 0.f;
  // Box: centre, rotation and half extents.
  Vec3 centre{0.f};
  Quat rot{1.f, 0.f, 0.f, 0.f};
  Vec3 half{0.f};

  static PlacedShape sphere(const Vec3& c, float r);
  /// A capsule whose core segment runs along its local y axis, halfSeg either side of c.
  static PlacedShape capsule(const Vec3& c, const Quat& rot, float r, float halfSeg);
  static PlacedShape makeBox(const Vec3& c, const Quat& rot, const Vec3& half);
};

/// True when the shapes are no further apart than `tolerance` (touching counts, and so does
/// one inside the other).
bool shapesTouch(const PlacedShape& x, const PlacedShape& y, float tolerance);

/// Smallest distance between the points of segment a0..a1 and those of segment b0..b1.
float segmentDistance(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);

}  // namespace bm::phys
