#include "platform/track_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bm {

namespace {

using DVec3 = glm::dvec3;

// Below this many units two control points count as one.
constexpr double kSamePoint = 1e-6;
// Dense pass: curve evaluations per `spacing` of chord, and bounds per segment. The dense
// polyline measures the arc length; eight evaluations per output sample keep the chord error
// of even a tight bend far below the sample spacing.
constexpr double kDensePerSpacing = 8.0;
constexpr int kMinDensePerSegment = 16;
constexpr int kMaxDensePerSegment = 1 << 16;
// Upper bound on output samples, so that a tiny spacing on a long track cannot eat memory.
constexpr double kMaxSamples = double(1 << 22);

// One segment of a centripetal Catmull-Rom spline: the curve from p[1] to p[2], shaped by
// the neighbours p[0] and p[3]. Knots advance by the square root of each chord length.
struct Segment {
  DVec3 p[4];
  double t[4];

  Segment(const DVec3& a, const DVec3& b, const DVec3& c, const DVec3& d) : p{a, b, c, d} {
    t[0] = 0.0;
    for (int k = 1; k < 4; ++k) t[k] = t[k - 1] + std::max(std::sqrt(glm::length(p[k] - p[k - 1])), 1e-6);
  }

  // Position and derivative (by knot parameter) at u in [0, 1] between p[1] and p[2], by the
  // Barry-Goldman pyramid: three linear blends, two, then one, each differentiated alongside.
  void eval(double u, DVec3& pos, DVec3& deriv) const {
    const double x = t[1] + (t[2] - t[1]) * u;
    auto blend = [x](const DVec3& a, const DVec3& da, double ta, const DVec3& b, const DVec3& db, double tb, DVec3& out,
                     DVec3& dout) {
      const double w = tb - ta;
      out = a * ((tb - x) / w) + b * ((x - ta) / w);
      dout = (b - a) / w + da * ((tb - x) / w) + db * ((x - ta) / w);
    };
    const DVec3 zero(0.0);
    DVec3 a1, a2, a3, da1, da2, da3;
    blend(p[0], zero, t[0], p[1], zero, t[1], a1, da1);
    blend(p[1], zero, t[1], p[2], zero, t[2], a2, da2);
    blend(p[2], zero, t[2], p[3], zero, t[3], a3, da3);
    DVec3 b1, b2, db1, db2;
    blend(a1, da1, t[0], a2, da2, t[2], b1, db1);
    blend(a2, da2, t[1], a3, da3, t[3], b2, db2);
    blend(b1, db1, t[1], b2, db2, t[2], pos, deriv);
  }
};

struct DenseSample {
  size_t segment;
  double u;
  double distance;  // arc length from the path's start
};

// `v` made orthogonal to unit `axis`; zero if v runs along it.
Vec3 orthogonalTo(const Vec3& v, const Vec3& axis) { return v - axis * glm::dot(v, axis); }

}  // namespace

void PathData::build(const std::vector<Vec3>& controlPoints, bool closed, float spacing, Vec3 up) {
  points_.clear();
  tangents_.clear();
  normals_.clear();
  length_ = 0.f;
  step_ = 0.f;
  closed_ = closed;
  up_ = glm::length(up) > 1e-6f ? glm::normalize(up) : kUp;
  if (!(spacing > 0.f) || !std::isfinite(spacing)) spacing = 0.1f;

  // Distinct neighbours only: a zero-length chord has no direction and breaks the knots.
  std::vector<DVec3> pts;
  pts.reserve(controlPoints.size());
  for (const Vec3& c : controlPoints) {
    DVec3 p(c);
    if (pts.empty() || glm::length(p - pts.back()) > kSamePoint) pts.push_back(p);
  }
  if (closed && pts.size() > 2 && glm::length(pts.back() - pts.front()) <= kSamePoint) pts.pop_back();
  if (pts.size() < 2) {
    if (!pts.empty()) points_.push_back(Vec3(pts.front()));
    return;
  }

  const size_t n = pts.size();
  auto at = [&](long k) -> DVec3 {
    if (closed) return pts[size_t((k % long(n) + long(n)) % long(n))];
    if (k < 0) return 2.0 * pts[0] - pts[1];                 // mirrored phantom before the start
    if (k >= long(n)) return 2.0 * pts[n - 1] - pts[n - 2];  // and after the end
    return pts[size_t(k)];
  };
  std::vector<Segment> segments;
  const size_t segmentCount = closed ? n : n - 1;
  segments.reserve(segmentCount);
  for (size_t s = 0; s < segmentCount; ++s) {
    long k = long(s);
    segments.emplace_back(at(k - 1), at(k), at(k + 1), at(k + 2));
  }

  // Dense pass: measure the arc length as a fine polyline on the curve.
  std::vector<DenseSample> dense;
  dense.push_back({0, 0.0, 0.0});
  DVec3 prev = segments[0].p[1];
  for (size_t s = 0; s < segmentCount; ++s) {
    const double chord = glm::length(segments[s].p[2] - segments[s].p[1]);
    const int m = int(std::clamp(std::ceil(chord / spacing * kDensePerSpacing), double(kMinDensePerSegment),
                                 double(kMaxDensePerSegment)));
    for (int j = 1; j <= m; ++j) {
      const double u = double(j) / m;
      DVec3 pos, deriv;
      segments[s].eval(u, pos, deriv);
      dense.push_back({s, u, dense.back().distance + glm::length(pos - prev)});
      prev = pos;
    }
  }
  const double total = dense.back().distance;

  // Even resampling: sample k sits at distance k * total / count.
  const double count = std::clamp(std::round(total / spacing), 1.0, kMaxSamples);
  const size_t sampleCount = size_t(count) + 1;
  length_ = float(total);
  step_ = float(total / count);
  points_.reserve(sampleCount);
  tangents_.reserve(sampleCount);
  size_t j = 0;
  for (size_t k = 0; k < sampleCount; ++k) {
    const double target = k + 1 == sampleCount ? total : total * double(k) / count;
    while (j + 2 < dense.size() && dense[j + 1].distance < target) ++j;
    const DenseSample& a = dense[j];
    const DenseSample& b = dense[j + 1];
    const double span = b.distance - a.distance;
    const double f = span > 0.0 ? std::clamp((target - a.distance) / span, 0.0, 1.0) : 0.0;
    // b's parameter runs on from a's segment; a dense step never crosses two segments.
    const double ua = a.segment == b.segment ? a.u : 0.0;
    const double u = ua + (b.u - ua) * f;
    const Segment& seg = segments[b.segment];
    DVec3 pos, deriv;
    seg.eval(u, pos, deriv);
    if (k + 1 == sampleCount && !closed) pos = seg.p[2];
    if (k == 0) pos = segments[0].p[1];
    if (k + 1 == sampleCount && closed) pos = segments[0].p[1];
    double dl = glm::length(deriv);
    Vec3 tangent = dl > 1e-12 ? Vec3(deriv / dl) : Vec3(0.f);
    if (glm::length(tangent) < 0.5f) {
      // The curve stalls here (a hairpin between repeated-direction points): use the chord.
      tangent = Vec3(glm::normalize(seg.p[2] - seg.p[1]));
    }
    points_.push_back(Vec3(pos));
    tangents_.push_back(tangent);
  }

  // Normals: `up` made orthogonal to the tangent. Where the tangent runs along `up` there is
  // no such direction; carry the neighbouring sample's normal over instead.
  normals_.assign(sampleCount, Vec3(0.f));
  std::vector<bool> defined(sampleCount, false);
  size_t firstDefined = sampleCount;
  for (size_t k = 0; k < sampleCount; ++k) {
    Vec3 nrm = orthogonalTo(up_, tangents_[k]);
    if (glm::length(nrm) > 1e-3f) {
      normals_[k] = glm::normalize(nrm);
      defined[k] = true;
      if (firstDefined == sampleCount) firstDefined = k;
    }
  }
  if (firstDefined == sampleCount) {
    // The whole path runs along `up`: any perpendicular will do; take one that is stable.
    Vec3 side = std::fabs(tangents_[0].z) < 0.9f ? kForward : kRight;
    normals_[firstDefined = 0] = glm::normalize(orthogonalTo(side, tangents_[0]));
    defined[0] = true;
  }
  for (size_t k = firstDefined; k-- > 0;) {
    Vec3 nrm = orthogonalTo(normals_[k + 1], tangents_[k]);
    normals_[k] = glm::length(nrm) > 1e-6f ? glm::normalize(nrm) : normals_[k + 1];
  }
  for (size_t k = firstDefined + 1; k < sampleCount; ++k) {
    if (defined[k]) continue;
    Vec3 nrm = orthogonalTo(normals_[k - 1], tangents_[k]);
    normals_[k] = glm::length(nrm) > 1e-6f ? glm::normalize(nrm) : normals_[k - 1];
  }
}

float PathData::wrapDistance(float d, EndOfPath rule) const {
  if (length_ <= 0.f || std::isnan(d)) return 0.f;
  const double len = length_;
  double s = d;
  switch (rule) {
    case EndOfPath::Loop:
      if (!std::isfinite(s)) return 0.f;
      s = std::fmod(s, len);
      if (s < 0.0) s += len;
      if (s >= len) s = 0.0;  // -1e-9 + len rounds to len
      break;
    case EndOfPath::Reverse: {
      if (!std::isfinite(s)) return 0.f;
      s = std::fmod(s, 2.0 * len);
      if (s < 0.0) s += 2.0 * len;
      if (s > len) s = 2.0 * len - s;
      break;
    }
    case EndOfPath::Stop:
    default:
      s = std::clamp(s, 0.0, len);
      break;
  }
  return float(std::clamp(s, 0.0, len));
}

PathData::Lookup PathData::locate(float d, EndOfPath rule) const {
  if (points_.size() < 2) return {0, 0.f};
  const float s = wrapDistance(d, rule);
  const size_t last = points_.size() - 2;  // the final pair is (last, last + 1)
  const float f = s / step_;
  const size_t i = std::min(size_t(std::max(f, 0.f)), last);
  return {i, clamp01(f - float(i))};
}

Vec3 PathData::pointAt(const Lookup& l) const { return points_[l.i] + (points_[l.i + 1] - points_[l.i]) * l.t; }

Vec3 PathData::directionAt(const Lookup& l) const {
  Vec3 v = tangents_[l.i] + (tangents_[l.i + 1] - tangents_[l.i]) * l.t;
  float len = glm::length(v);
  return len > 1e-6f ? v / len : tangents_[l.i];
}

Vec3 PathData::normalAt(const Lookup& l, const Vec3& direction) const {
  Vec3 v = orthogonalTo(normals_[l.i] + (normals_[l.i + 1] - normals_[l.i]) * l.t, direction);
  float len = glm::length(v);
  return len > 1e-6f ? v / len : normals_[l.i];
}

Vec3 PathData::pointAtDistance(float d, EndOfPath rule) const {
  if (points_.empty()) return Vec3(0.f);
  if (points_.size() == 1) return points_[0];
  return pointAt(locate(d, rule));
}

Vec3 PathData::directionAtDistance(float d, EndOfPath rule) const {
  if (points_.size() < 2) return kForward;
  return directionAt(locate(d, rule));
}

Vec3 PathData::normalAtDistance(float d, EndOfPath rule) const {
  if (points_.size() < 2) return up_;
  const Lookup l = locate(d, rule);
  return normalAt(l, directionAt(l));
}

Quat PathData::rotationAtDistance(float d, EndOfPath rule) const {
  return lookRotation(directionAtDistance(d, rule), normalAtDistance(d, rule));
}

void PathData::poseAtDistance(float d, EndOfPath rule, Vec3& point, Quat& rotation) const {
  if (points_.size() < 2) {
    point = pointAtDistance(d, rule);
    rotation = rotationAtDistance(d, rule);
    return;
  }
  const Lookup l = locate(d, rule);
  const Vec3 direction = directionAt(l);
  point = pointAt(l);
  rotation = lookRotation(direction, normalAt(l, direction));
}

size_t PathData::nearestSample(const Vec3& p) const {
  size_t best = 0;
  float bestDist = std::numeric_limits<float>::max();
  for (size_t i = 0; i < points_.size(); ++i) {
    const Vec3 d = points_[i] - p;
    const float dist = glm::dot(d, d);
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

}  // namespace bm
