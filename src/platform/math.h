#pragma once
// Vector maths shared by the engine and the game.
//
// Axes: +x right, +y up, +z forward. Rotations are unit quaternions; Euler angles are in
// degrees and apply roll about z first, then pitch about x, then yaw about y
// (q = yaw * pitch * roll). A positive yaw turns the forward axis towards +x.
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace bm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr Vec3 kForward{0.f, 0.f, 1.f};
constexpr Vec3 kRight{1.f, 0.f, 0.f};
constexpr Vec3 kUp{0.f, 1.f, 0.f};

// Trigonometry for play: worked out in double precision and rounded to float. The C libraries
// of the desktop and the browser build round single-precision sin, atan2 and the like
// differently in the last bit; in double their results lie far closer together than one float
// step, so both builds play the same numbers (docs/browser.md).
inline float sinOf(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float cosOf(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float tanOf(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float asinOf(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float acosOf(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
inline float atan2Of(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
/// The turn of `radians` about the unit `axis`.
Quat angleAxis(float radians, const Vec3& axis);
/// The shorter-arc spherical blend from a to b by t (0 gives a, 1 gives b), as glm::slerp does.
Quat slerp(const Quat& a, const Quat& b, float t);

inline float clamp01(float t) { return t < 0.f ? 0.f : (t > 1.f ? 1.f : t); }

/// a + (b - a) * t with t clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

/// p moved straight towards goal by at most maxStep, stopping on it.
Vec3 moveTowards(const Vec3& p, const Vec3& goal, float maxStep);
float moveTowards(float p, float goal, float maxStep);

/// Angle a (degrees) turned towards b by the fraction t (clamped to [0, 1]) of the shorter arc
/// between them: the difference b - a is taken into (-180, 180] first. The result is not wrapped:
/// lerpAngle(350, 10, 0.5) is 360.
float lerpAngle(float a, float b, float t);

/// One frame of a critically damped spring that pulls `current` towards `target`.
/// `velocity` (units per second) is read and updated: keep it in a field between frames.
/// `smoothTime` (seconds, at least 0.0001) is roughly the time to reach the target;
/// `deltaTime` (seconds) is the frame time. There is no speed limit. A step that would carry
/// the value past the target lands on it and zeroes the velocity.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
/// The same spring for a point. "Past the target" means beyond the plane through `target` that
/// faces `current`, so a point that swings sideways around the target is not stopped early.
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime);

/// Rotation from Euler degrees (x pitch, y yaw, z roll), applied z, then x, then y.
Quat quatFromEuler(const Vec3& degrees);
/// Euler degrees of a rotation, each in [0, 360), inverse of quatFromEuler.
Vec3 eulerFromQuat(const Quat& q);
/// The turn about the vertical axis that faces along `direction` seen from above: yaw
/// atan2(x, z) in degrees, pitch and roll 0 (+z gives yaw 0, +x 90, -x -90). Null when the
/// direction has no horizontal part.
std::optional<Quat> headingAlong(const Vec3& direction);
/// Rotation whose forward axis is `forward` and whose up axis is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);

}  // namespace bm
