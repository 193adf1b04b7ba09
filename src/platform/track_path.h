#pragma once
// The track path: a smooth curve through a level's control points, sampled evenly by arc
// length so that every look-up by distance is an index computation.
//
// The curve is a centripetal Catmull-Rom spline (alpha 0.5): it passes through every control
// point, never forms cusps or loops inside a segment, and does not overshoot on uneven point
// spacing. An open path's ends are handled by mirroring: a phantom point is added before the
// first point and after the last one, reflected through them, so the curve starts and ends on
// the first and last control points heading straight at their neighbours. A closed path joins
// the last point back to the first and is smooth there too.
//
// Distances are in world units along the curve, from the first control point. The curve is
// then resampled every `spacing` units (rounded so that the samples divide the length
// evenly); look-ups blend linearly between the two samples around a distance.
//
// End-of-path rules, for a distance d outside [0, length]:
//  - Loop:    wraps round, d mod length (also for negative d: -1 on a path of 10 is 9).
//             d == length is the start again (on a closed path start and end coincide).
//  - Reverse: runs back and forth (ping-pong): 11 on a path of 10 is 9, -1 is 1, 20 is 0.
//             The direction and rotation stay the path's own (from start towards end),
//             whichever way the distance is currently running.
//  - Stop:    holds at the ends: d is clamped to [0, length].
// A NaN distance reads as 0; an infinite one is clamped under Stop and reads as 0 under Loop
// and Reverse, where it has no place in a lap.
//
// A path built from fewer than 2 distinct points is empty: length 0; point look-ups return
// the one point (or the origin when there is none), direction kForward, normal the build's
// `up`, rotation lookRotation(kForward, up).
#include <vector>

#include "platform/math.h"

namespace bm {

enum class EndOfPath : int { Loop = 0, Reverse = 1, Stop = 2 };

class PathData {
 public:
  /// Builds the curve through `controlPoints` and resamples it every `spacing` world units
  /// (a spacing that is not positive falls back to 0.1). `closed` joins the last point to the
  /// first. `up` is the world direction that the path's normal leans towards. Repeated
  /// neighbouring points are dropped. Replaces whatever was built before.
  void build(const std::vector<Vec3>& controlPoints, bool closed = false, float spacing = 0.1f, Vec3 up = kUp);

  /// Arc length of the whole curve, in world units (0 for an empty path).
  float length() const { return length_; }
  bool closed() const { return closed_; }

  /// Point at distance d along the curve (linear between neighbouring samples).
  Vec3 pointAtDistance(float d, EndOfPath rule) const;
  /// Unit tangent at distance d, pointing from the path's start towards its end.
  Vec3 directionAtDistance(float d, EndOfPath rule) const;
  /// The path's up at distance d: `up` made orthogonal to the tangent, unit length. Where the
  /// tangent runs along `up` that is undefined, and the normal of the nearest sample where it
  /// is defined is carried over (so a straight vertical climb keeps the normal of the bend
  /// into it). Where the path tips over past vertical, the normal turns over with it.
  Vec3 normalAtDistance(float d, EndOfPath rule) const;
  /// Rotation whose forward axis runs along the path and whose up axis is the path's normal.
  Quat rotationAtDistance(float d, EndOfPath rule) const;
  /// pointAtDistance and rotationAtDistance together, bit for bit the same, for the price of
  /// one look-up.
  void poseAtDistance(float d, EndOfPath rule, Vec3& point, Quat& rotation) const;

  /// Even samples along the curve, from distance 0 to distance length() inclusive, spaced
  /// length() / (samples().size() - 1) apart. A closed path repeats its first point at the end.
  /// An empty path holds its single point, or nothing.
  const std::vector<Vec3>& samples() const { return points_; }

  /// The sample nearest to `p` (straight-line distance; the first of equally near ones), 0
  /// for a path without samples. With distanceOfSample, where a point lies along the path.
  size_t nearestSample(const Vec3& p) const;
  /// The distance along the curve of sample `i` (0 for a path of fewer than two samples).
  float distanceOfSample(size_t i) const {
    return points_.size() < 2 ? 0.f : length_ * static_cast<float>(i) / static_cast<float>(points_.size() - 1);
  }

  /// Maps a distance under `rule` to a distance in [0, length()].
  float wrapDistance(float d, EndOfPath rule) const;

 private:
  struct Lookup {
    size_t i;  // sample before the distance
    float t;   // blend towards sample i + 1, in [0, 1]
  };
  Lookup locate(float d, EndOfPath rule) const;
  // The blends at a located distance (at least 2 samples).
  Vec3 pointAt(const Lookup& l) const;
  Vec3 directionAt(const Lookup& l) const;
  Vec3 normalAt(const Lookup& l, const Vec3& direction) const;

  std::vector<Vec3> points_;
  std::vector<Vec3> tangents_;
  std::vector<Vec3> normals_;
  float length_ = 0.f;
  float step_ = 0.f;  // distance between neighbouring samples
  bool closed_ = false;
  Vec3 up_ = kUp;
};

}  // namespace bm
