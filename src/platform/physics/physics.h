#pragma once
// Colliders, rigid bodies and queries as components, on the physics world.
//
// A collider is one shape on its object; with a Rigidbody on the same object it moves as a
// body (kinematic: follows the object's transform; otherwise simulated, and the object follows
// it), without one it is static (it still follows its object when the object is moved).
// Colliders follow their object's transform every physics step. Disabling a collider or
// deactivating its object takes it out of the world and out of queries at once.
//
// Notifications are collected during a step and delivered after it, to every component of
// both objects: onTriggerEnter(other collider) once when a pair begins to overlap (at least
// one a trigger, at least one with a rigid body), onCollisionEnter once when two solid
// colliders begin to touch (at least one on a non-kinematic body). The project's layer
// collision matrix decides which layers meet at all.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/math.h"

namespace bm {

namespace phys {
class PhysicsWorld;
}
class Rigidbody;
class PhysicsSystem;

struct Collision {
  Collider* collider = nullptr;     // the other object's collider
  SceneObject* object = nullptr;    // the other object
  Rigidbody* rigidbody = nullptr;   // the other object's rigid body, if any
};

class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "Collider";
  bool isTrigger = false;
  Vec3 center{0.f};

  /// The Rigidbody on the same object, if any.
  Rigidbody* attachedRigidbody() const;
  ~Collider() override;
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  template <class C>
  static void describeInto(FieldList<C>& f) {
    f.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
  }

 protected:
  friend class PhysicsSystem;
  friend class Rigidbody;
  virtual int shapeKind() const = 0;  // phys::Shape
  virtual void shapeSize(Vec3& size, float& radius, float& height) const = 0;
  uint32_t body_ = 0;
  PhysicsSystem* system_ = nullptr;
  // What the world was last told, to send only changes.
  bool sentTrigger_ = false;
  int sentLayer_ = 0;
  int sentMotion_ = 0;
  bool sentGravity_ = true;
  bool sentInterpolate_ = false;
  Vec3 sentCenter_{0.f}, sentSize_{0.f};
  float sentRadius_ = 0.f, sentHeight_ = 0.f;
  Vec3 lastPos_{0.f};
  Quat lastRot_{1.f, 0.f, 0.f, 0.f};
  Vec3 lastScale_{1.f};
  Rigidbody* rb_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size{1.f};
  static void describe(FieldList<BoxCollider>& f) {
    describeInto(f);
    f.field("size", &BoxCollider::size);
  }

 protected:
  int shapeKind() const override;
  void shapeSize(Vec3& s, float& r, float& h) const override;
};

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius = 0.5f;
  static void describe(FieldList<SphereCollider>& f) {
    describeInto(f);
    f.field("radius", &SphereCollider::radius);
  }

 protected:
  int shapeKind() const override;
  void shapeSize(Vec3& s, float& r, float& h) const override;
};

/// A capsule standing along the object's y axis.
class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius = 0.5f;
  float height = 2.f;
  static void describe(FieldList<CapsuleCollider>& f) {
    describeInto(f);
    f.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
  }

 protected:
  int shapeKind() const override;
  void shapeSize(Vec3& s, float& r, float& h) const override;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class Interpolation { None, Interpolate };
template <>
struct EnumNames<Interpolation> {
  static const std::vector<std::pair<Interpolation, const char*>>& names();
};

/// Makes the colliders of its object a body: kinematic (moved by the transform) or simulated.
/// Switching isKinematic, useGravity and the colliders' isTrigger at run time takes effect
/// at the next physics step.
class Rigidbody : public Component {
 public:
  static constexpr const char* kTypeName = "Rigidbody";
  float mass = 1.f;
  bool useGravity = true;
  bool isKinematic = false;
  Interpolation interpolation = Interpolation::None;

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  /// A force in world axes.
  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  /// A force in the body's own axes (turned by the object's rotation first).
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);

  void onCreate() override;
  ~Rigidbody() override;
  static void describe(FieldList<Rigidbody>& f) {
    f.field("mass", &Rigidbody::mass).field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic).field("interpolation", &Rigidbody::interpolation);
  }

 private:
  friend class PhysicsSystem;
  Collider* firstCollider() const;
  void push(const Vec3& f, ForceMode mode, bool local);
  Vec3 pendingVelocity_{0.f};
  bool velocityPending_ = false;
};

/// The physics of one engine: steps the world in the frame loop and delivers notifications.
class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  static PhysicsSystem* current();

  void physicsStep(float dt) override;
  /// All enabled colliders on active objects within `radius` of `center` whose object's layer
  /// is in `mask`, triggers included, in the order the colliders were added to the world.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask) const;
  phys::PhysicsWorld& world() { return *world_; }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  friend class Collider;
  friend class Rigidbody;
  void add(Collider& c);
  void remove(Collider& c);
  void sync(Collider& c);
  void deliver();
  Engine& engine_;
  std::unique_ptr<phys::PhysicsWorld> world_;
  std::unordered_map<uint64_t, Collider*> colliders_;
  std::vector<Collider*> order_;  // for a deterministic sync order
  mutable std::vector<uint64_t> scratch_;
};

namespace Physics {
/// The sphere overlap query of the current physics system (empty when there is none).
std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask);
}

/// Registers the collider and rigid body components.
void registerPhysicsComponents();

}  // namespace bm
