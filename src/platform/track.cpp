/*
 * Turns a track's local control points into a sampled world-space curve and vets the settings
 * behind it. Sampling waits for the first look-up; path() then keeps the result until Rebuild()
 * clears the flag, so a later change to the points, spacing or object's transform stays unseen
 * until that call.
 */
#include "platform/track.h"

#include <cstdio>

#include "platform/object.h"

namespace bm {

const std::vector<std::pair<EndOfPath, const char*>>& EnumNames<EndOfPath>::names() {
  static const std::vector<std::pair<EndOfPath, const char*>> n = {
      {EndOfPath::Loop, "Loop"}, {EndOfPath::Reverse, "Reverse"}, {EndOfPath::Stop, "Stop"}};
  return n;
}

std::vector<Vec3> TrackPath::worldPoints() const {
  std::vector<Vec3> world;
  world.reserve(points.size());
  for (const auto& p : points) world.push_back(object()->transformPoint(p));
  return world;
}

const PathData& TrackPath::path() const {
  if (!built_) {
    path_.build(worldPoints(), closed, spacing > 0.f ? spacing : 0.1f);
    built_ = true;
  }
  return path_;
}

void TrackPath::Rebuild() { built_ = false; }

Result<> TrackPath::check() const {
  // Two points in one place pass this test; they build a path of length 0, which the length test
  // below refuses.
  if (points.size() < 2) return refusal("needs at least 2 points");
  if (spacing <= 0.f) return refusal("spacing must be above 0");
  // Built apart from the cached path: the object may still move before the level starts.
  PathData trial;
  trial.build(worldPoints(), closed, spacing);
  if (trial.length() < kMinTrackLength) {
    char length[32];
    std::snprintf(length, sizeof length, "%.3g", static_cast<double>(trial.length()));
    return refusal(std::string("the track is ") + length + " units long; a track needs at least " +
                   std::to_string(static_cast<int>(kMinTrackLength)) + " unit");
  }
  return {};
}

}  // namespace bm
