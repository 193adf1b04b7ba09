#pragma once
// The physics world: colliders, rigid bodies, sphere queries and contact notifications.
//
// A narrow wrapper over the physics library that knows nothing of scene objects. A body is one
// collider shape with an optional rigid body behind it (Static = a collider on its own). The
// caller places bodies from the scene before each step, steps the world at a fixed step, reads
// back where dynamic bodies went, and delivers the step's notifications itself afterwards.
// Nothing calls out of the world; the lists of a step stay as they are until the next step,
// so handlers may change bodies while the caller walks them.
//
// Units: metres, seconds, kilograms. Gravity is (0, -9.81, 0). Axes as in platform/math.h.
//
// Notification rules (see docs/physics.md):
//  - trigger entry: once when a pair begins to overlap, at least one of the two a trigger and
//    at least one Kinematic or Dynamic. Two Static bodies never notify.
//  - collision begin: once when two solid (non-trigger) bodies begin to touch, at least one of
//    them Dynamic.
//  - a pair that separates and meets again notifies again; disabling or destroying a body
//    forgets its pairs, so a pair still overlapping after re-enabling notifies again.
//  - pairs whose layers do not interact never notify and never collide.
//  - two bodies of the same non-zero group (the parts of one compound body) never pair.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace bm::phys {

enum class Shape : uint8_t { Box, Sphere, Capsule };
/// Static: a collider without a rigid body (may still be moved by setPose).
/// Kinematic: follows setPose targets and is never pushed; a solid one pushes dynamic bodies.
/// Dynamic: simulated under forces, gravity and contacts.
enum class Motion : uint8_t { Static, Kinematic, Dynamic };
/// Force and Acceleration act over the next step (force in newtons, acceleration in m/s^2);
/// Impulse (N s) and VelocityChange (m/s) change the velocity at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
/// Local: the vector is turned by the body's rotation before it is applied.
enum class Space { World, Local };

/// Index and generation packed into 32 bits; 0 is never a live body.
using BodyId = uint32_t;
constexpr BodyId kNoBody = 0;
constexpr int kLayerCount = 32;

struct BodyDesc {
  Shape shape = Shape::Box;
  Vec3 center{0.f};     // shape centre in the object's local axes; scaled with the object
  Vec3 size{1.f};       // box: full extents
  float radius = 0.5f;  // sphere, capsule
  float height = 2.f;   // capsule: total height along its local y axis, caps included
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;  // 0..31
  Motion motion = Motion::Static;
  float mass = 1.f;  // Dynamic only, > 0
  bool useGravity = true;
  bool interpolate = false;
  /// Dynamic only: contacts and forces never turn the body (it keeps the rotation it is given).
  bool freezeRotation = false;
  uint64_t user = 0;  // the caller's id for this body, reported back in events and queries
  /// The parts of one compound body share a non-zero group: two bodies of the same group never
  /// pair (no notifications, no contacts). 0: the body belongs to no group.
  uint32_t group = 0;
};

/// The `user` values of the two bodies of a pair; `a` is the body created first.
struct Contact {
  uint64_t a, b;
  bool operator==(const Contact&) const = default;
};

class PhysicsWorld {
 public:
  /// Row L, bit M set: layers L and M interact. Two layers interact only when both rows say so.
  explicit PhysicsWorld(const std::array<uint32_t, kLayerCount>& layerCollisionMask);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Scale multiplies the shape: box size * scale, sphere radius * largest |component|,
  /// capsule radius * max(|x|, |z|) and height * |y|.
  BodyId create(const BodyDesc& desc, const Vec3& pos, const Quat& rot, const Vec3& scale);
  /// Ids that are not valid are ignored here and by every setter below.
  void destroy(BodyId id);
  bool valid(BodyId id) const;

  /// Placement from the scene, before a step. Kinematic bodies move there during the step
  /// (their velocity follows from the move); static ones jump there; a dynamic body is
  /// teleported and keeps its velocity, so call it for dynamic bodies only when the scene
  /// moved the object itself.
  void setPose(BodyId id, const Vec3& pos, const Quat& rot, const Vec3& scale);
  /// The object's position and rotation (not the shape centre): after a step, where a dynamic
  /// body went; otherwise the last placement.
  void pose(BodyId id, Vec3& pos, Quat& rot) const;
  /// For bodies with interpolation on: the pose blended from before the last step (alpha 0)
  /// to after it (alpha 1), for drawing between steps. Other bodies give pose().
  void interpolatedPose(BodyId id, float alpha, Vec3& pos, Quat& rot) const;

  /// Disabled: out of the world, its pairs and queries at once.
  void setEnabled(BodyId id, bool enabled);
  /// A dynamic body keeps its velocity.
  void setTrigger(BodyId id, bool isTrigger);
  void setLayer(BodyId id, int layer);
  /// Switching at run time works; a body that becomes Dynamic starts at rest, one that stops
  /// being Dynamic loses its velocity.
  void setMotion(BodyId id, Motion motion);
  void setGravity(BodyId id, bool useGravity);
  void setInterpolate(BodyId id, bool interpolate);
  /// See BodyDesc::freezeRotation; freezing also stops the body's spin.
  void setFreezeRotation(BodyId id, bool freeze);
  /// Takes shape, center, size, radius and height from desc; the rest stays.
  void setShape(BodyId id, const BodyDesc& desc);
  /// A body that leaves or joins a group keeps its overlaps with bodies it may still pair with.
  void setGroup(BodyId id, uint32_t group);
  /// Brings motion, gravity, interpolation, rotation freeze, group, trigger flag, layer and
  /// shape (kind, center and the kind's sizes) to those of desc, in that order, each by its
  /// setter above and only where it differs; enabled, mass and user stay. For a caller that
  /// follows its own objects every step: one look at the body when nothing changed. True when
  /// the motion changed.
  bool update(BodyId id, const BodyDesc& desc);

  bool enabled(BodyId id) const;
  bool isTrigger(BodyId id) const;
  int layer(BodyId id) const;
  Motion motion(BodyId id) const;
  uint64_t user(BodyId id) const;
  uint32_t group(BodyId id) const;

  /// Linear velocity in world axes. Kinematic bodies report the speed of their last move.
  Vec3 velocity(BodyId id) const;
  /// Dynamic bodies only; others ignore it.
  void setVelocity(BodyId id, const Vec3& v);
  /// Spin in world axes, radians per second; dynamic bodies only (others report and keep 0,
  /// and so do bodies whose rotation is frozen).
  Vec3 angularVelocity(BodyId id) const;
  void setAngularVelocity(BodyId id, const Vec3& w);
  /// Dynamic bodies only; others ignore it. Wakes a resting body.
  void addForce(BodyId id, const Vec3& v, ForceMode mode, Space space);

  /// One fixed step of dt seconds. Clears and refills the two lists below.
  void step(float dt);
  /// Pairs that began to overlap in the last step, ordered by (a, b) creation order.
  const std::vector<Contact>& triggerEntries() const;
  /// Solid pairs that began to touch in the last step, same order.
  const std::vector<Contact>& collisionBegins() const;

  /// Fills `out` (cleared first) with the `user` of every enabled body whose shape touches the
  /// sphere (centre c, radius r) and whose layer bit is in layerMask, triggers included, in
  /// ascending creation order. Ignores the layer collision matrix.
  void overlapSphere(const Vec3& c, float r, uint32_t layerMask, std::vector<uint64_t>& out) const;

  /// Live bodies (enabled or not).
  size_t bodyCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm::phys
