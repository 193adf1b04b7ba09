#pragma once
// The level's track as a component: its control points, its sampled path and how it is drawn.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/track_path.h"

namespace bm {

template <>
struct EnumNames<EndOfPath> {
  static const std::vector<std::pair<EndOfPath, const char*>>& names();
};

/// The level's track: a smooth path through control points given in the object's local space.
/// The shortest track a level may have, in world units: a shorter one (say, all its points in
/// one place) would end the run in its first frame, so it fails to load.
constexpr float kMinTrackLength = 1.f;

class TrackPath : public Component {
 public:
  static constexpr const char* kTypeName = "TrackPath";
  std::vector<Vec3> points;
  bool closed = false;
  float spacing = 0.1f;
  float roadWidth = 7.f;                   // for drawing
  Vec4 roadColor{0.6f, 0.63f, 0.7f, 1.f};  // the road's surface, for drawing
  Vec4 edgeColor{1.f, 1.f, 1.f, 1.f};      // the line along each side of the road, for drawing

  /// The sampled path in world space (built on first use, again after Rebuild()).
  const PathData& path() const;
  void Rebuild();
  float length() const { return path().length(); }
  Vec3 GetPointAtDistance(float d, EndOfPath rule = EndOfPath::Loop) const { return path().pointAtDistance(d, rule); }
  Quat GetRotationAtDistance(float d, EndOfPath rule = EndOfPath::Loop) const {
    return path().rotationAtDistance(d, rule);
  }
  /// GetPointAtDistance and GetRotationAtDistance in one look-up.
  void GetPoseAtDistance(float d, EndOfPath rule, Vec3& point, Quat& rotation) const {
    path().poseAtDistance(d, rule, point, rotation);
  }
  /// At least 2 points, a positive spacing and a length of at least kMinTrackLength.
  Result<> check() const;
  static void describe(FieldList<TrackPath>& f) {
    f.field("points", &TrackPath::points)
        .field("closed", &TrackPath::closed)
        .field("spacing", &TrackPath::spacing)
        .field("roadWidth", &TrackPath::roadWidth, atLeast(0))
        .field("roadColor", &TrackPath::roadColor)
        .field("edgeColor", &TrackPath::edgeColor)
        .validate(&TrackPath::check);
  }

 private:
  std::vector<Vec3> worldPoints() const;
  mutable PathData path_;
  mutable bool built_ = false;
};

}  // namespace bm
