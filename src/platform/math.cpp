#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace bm {

Vec3 moveTowards(const Vec3& p, const Vec3& goal, float maxStep) {
  Vec3 d = goal - p;
  float len = glm::length(d);
  if (len <= maxStep || len == 0.f) return goal;
  return p + d / len * maxStep;
}

float moveTowards(float p, float goal, float maxStep) {
  if (std::fabs(goal - p) <= maxStep) return goal;
  return p + (goal > p ? maxStep : -maxStep);
}

float lerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.f);
  if (d < 0.f) d += 360.f;
  if (d > 180.f) d -= 360.f;
  return a + d * clamp01(t);
}

namespace {
// The spring's common part: the decay of one step and the factor on the velocity. The rational
// decay is a close fit of exp(-x) that stays stable for any frame time.
struct DampStep {
  float omega, dt, decay;
  DampStep(float smoothTime, float deltaTime) : omega(2.f / std::max(smoothTime, 0.0001f)), dt(deltaTime) {
    const float x = omega * dt;
    decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  }
  // Applies the step to one value (float or vector); returns the new value, updates velocity.
  template <class V>
  V apply(const V& current, const V& target, V& velocity) const {
    const V change = current - target;
    const V temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
  }
};
}  // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  float v = velocity;
  const float result = DampStep(smoothTime, deltaTime).apply(current, target, v);
  if ((target - current) * (result - target) > 0.f) {
    velocity = 0.f;
    return target;
  }
  velocity = v;
  return result;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime) {
  Vec3 v = velocity;
  const Vec3 result = DampStep(smoothTime, deltaTime).apply(current, target, v);
  if (glm::dot(target - current, result - target) > 0.f) {
    velocity = Vec3{0.f};
    return target;
  }
  velocity = v;
  return result;
}

std::optional<Quat> headingAlong(const Vec3& direction) {
  if (direction.x == 0.f && direction.z == 0.f) return std::nullopt;
  return quatFromEuler({0.f, glm::degrees(atan2Of(direction.x, direction.z)), 0.f});
}

Quat angleAxis(float radians, const Vec3& axis) {
  const float half = radians * 0.5f;
  const float s = sinOf(half);
  return Quat{cosOf(half), axis.x * s, axis.y * s, axis.z * s};
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  Quat to = b;
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.f) {  // the shorter way round
    to = -b;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1.f - glm::epsilon<float>()) {
    // Nearly the same rotation: sin(angle) would vanish; blend linearly.
    return Quat{glm::mix(a.w, to.w, t), glm::mix(a.x, to.x, t), glm::mix(a.y, to.y, t), glm::mix(a.z, to.z, t)};
  }
  const float angle = acosOf(cosTheta);
  return (sinOf((1.f - t) * angle) * a + sinOf(t * angle) * to) / sinOf(angle);
}

Quat quatFromEuler(const Vec3& degrees) {
  Vec3 r = glm::radians(degrees);
  Quat qx = angleAxis(r.x, kRight);
  Quat qy = angleAxis(r.y, kUp);
  Quat qz = angleAxis(r.z, kForward);
  return glm::normalize(qy * qx * qz);
}

static float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d < 0.f) d += 360.f;
  if (d >= 360.f) d -= 360.f;
  // Snap values that differ from a whole number only by rounding noise.
  float r = std::round(d);
  if (std::fabs(d - r) < 1e-4f) d = (r >= 360.f) ? 0.f : r;
  return d;
}

Vec3 eulerFromQuat(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz; read the angles back from its entries.
  Mat4 m = glm::mat4_cast(q);
  // glm is column-major: m[col][row].
  float sinX = -m[2][1];
  sinX = sinX > 1.f ? 1.f : (sinX < -1.f ? -1.f : sinX);
  float x = asinOf(sinX);
  float y, z;
  if (std::fabs(sinX) < 0.99999f) {
    y = atan2Of(m[2][0], m[2][2]);
    z = atan2Of(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all the remaining turn into yaw.
    y = atan2Of(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-9f) return Quat{1.f, 0.f, 0.f, 0.f};
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(std::fabs(f.y) < 0.9f ? kUp : kForward, f);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace bm
