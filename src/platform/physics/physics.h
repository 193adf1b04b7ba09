#pragma once
// Colliders, rigid bodies and queries as components, on the physics world.
//
// A collider is one shape on its object. It belongs to the Rigidbody on its own object or, when
// its object has none, to the Rigidbody of its nearest ancestor (a compound body); without
// either it is static (it still follows its object when the object is moved). Every collider
// takes its place from its own object's world transform every physics step:
//  - on its own object's Rigidbody: kinematic (follows the object) or simulated (the object
//    follows it);
//  - on an ancestor's Rigidbody: it follows its own object as a kinematic part of that body. A
//    trigger part of a simulated body follows it one step behind. A solid part of a simulated
//    body is not part of its mass or its contacts: a level that has one fails to load, and one
//    made at run time (re-parenting, a body switched to simulated) only pushes other bodies.
// Parts of one body never meet each other. Which body a collider belongs to is decided again
// every physics step, so re-parenting and adding or destroying a Rigidbody take effect at the
// next step. Disabling a collider or deactivating its object takes it out of the world and out
// of queries at once.
//
// Notifications are collected during a step and delivered after it, to every component of the
// collider's own object and then of its body's object (once if they are the same):
// onTriggerEnter(other collider) once when a pair begins to overlap (at least one a trigger, at
// least one with a rigid body), onCollisionEnter once when two solid colliders begin to touch
// (at least one on a simulated body). A notification is delivered only while both colliders
// are enabled, on active objects that are not to be destroyed: a handler that disables a
// collider, or deactivates or destroys its object, cancels that collider's notifications still
// waiting in the same delivery. The project's layer collision matrix decides which layers meet
// at all.
#include <cstdint>
#include <memory>
#include <string>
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
  Collider* collider = nullptr;    // the other collider
  SceneObject* object = nullptr;   // the other collider's object
  Rigidbody* rigidbody = nullptr;  // the body the other collider belongs to (maybe an ancestor's), if any
};

class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "Collider";
  bool isTrigger = false;
  Vec3 center{0.f};

  /// The body this collider belongs to: the Rigidbody on its own object, else the one on its
  /// nearest ancestor, else null.
  Rigidbody* attachedRigidbody() const;
  ~Collider() override;
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  template <class C>
  static void describeInto(FieldList<C>& f) {
    f.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    f.validate(&Collider::checkBody);
  }
  /// "" or why the collider cannot take part as set up: a solid collider that belongs to the
  /// simulated Rigidbody of an ancestor.
  Result<> checkBody() const;

 protected:
  friend class PhysicsSystem;
  friend class Rigidbody;
  virtual int shapeKind() const = 0;  // phys::Shape
  virtual void shapeSize(Vec3& size, float& radius, float& height) const = 0;
  // The world keeps what it was last told about the body (see PhysicsWorld::update).
  uint32_t body_ = 0;
  uint32_t orderIndex_ = 0;  // its place in the system's list (the order it joined in)
  PhysicsSystem* system_ = nullptr;
  Rigidbody* rb_ = nullptr;  // the Rigidbody on the collider's own object (kept by both components)
  // The object's world pose at the last sync: a simulated body is placed only when it moved.
  Vec3 lastPos_{0.f};
  Quat lastRot_{1.f, 0.f, 0.f, 0.f};
  Vec3 lastScale_{1.f};
};

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size{1.f};  // edge lengths before the object's scale, each at least 0
  static void describe(FieldList<BoxCollider>& f) {
    describeInto(f);
    f.field("size", &BoxCollider::size, atLeast(0));
  }

 protected:
  int shapeKind() const override;
  void shapeSize(Vec3& s, float& r, float& h) const override;
};

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius = 0.5f;  // before the object's scale, at least 0
  static void describe(FieldList<SphereCollider>& f) {
    describeInto(f);
    f.field("radius", &SphereCollider::radius, atLeast(0));
  }

 protected:
  int shapeKind() const override;
  void shapeSize(Vec3& s, float& r, float& h) const override;
};

/// A capsule standing along the object's y axis.
class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius = 0.5f;  // before the object's scale, at least 0
  float height = 2.f;   // end to end, half-spheres included; at least 0
  static void describe(FieldList<CapsuleCollider>& f) {
    describeInto(f);
    f.field("radius", &CapsuleCollider::radius, atLeast(0)).field("height", &CapsuleCollider::height, atLeast(0));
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

/// Makes the colliders of its object, and those of descendants without a Rigidbody of their own,
/// a body: kinematic (moved by the transform) or simulated. Switching isKinematic, useGravity
/// and the colliders' isTrigger at run time takes effect at the next physics step. Velocity and
/// forces act on the collider on the body's own object (none there: velocity 0, forces ignored).
class Rigidbody : public Component {
 public:
  static constexpr const char* kTypeName = "Rigidbody";
  float mass = 1.f;  // above 0, also while kinematic: game code may let the body go simulated
  bool useGravity = true;
  bool isKinematic = false;
  Interpolation interpolation = Interpolation::None;
  /// A simulated body that contacts and forces never turn (a robot that must stay upright).
  bool freezeRotation = false;

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  /// Spin in world axes, radians per second (simulated bodies only, as for the velocity).
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& w);
  /// A force in world axes.
  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  /// A force in the body's own axes (turned by the object's rotation first).
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);

  void onCreate() override;
  ~Rigidbody() override;
  static void describe(FieldList<Rigidbody>& f) {
    f.field("mass", &Rigidbody::mass, above(0))
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("interpolation", &Rigidbody::interpolation)
        .field("freezeRotation", &Rigidbody::freezeRotation);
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
  /// The physics of the current engine, or of `engine`; null when it has none.
  static PhysicsSystem* current();
  static PhysicsSystem* of(const Engine& engine);

  void physicsStep(float dt) override;
  /// All enabled colliders on active objects within `radius` of `center` whose object's layer
  /// is in `mask`, triggers included, in the order the colliders were added to the world.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask) const;
  phys::PhysicsWorld& world() { return *world_; }
  size_t colliderCount() const { return order_.size() - gaps_; }

 private:
  friend class Collider;
  friend class Rigidbody;
  void add(Collider& c);
  void remove(Collider& c);
  void sync(Collider& c);
  void listFree(Collider& c);
  void deliver();
  void deliverPair(uint64_t a, uint64_t b, bool trigger);
  /// The collider whose body has this user value, if it is still in the system.
  Collider* colliderOf(uint64_t user) const;
  Engine& engine_;
  std::unique_ptr<phys::PhysicsWorld> world_;
  // A body's user value is its collider's handle: the place here (the low 32 bits) and that
  // place's generation, which moves on when the collider leaves, so that a value of a
  // collider gone finds nothing.
  struct Handle {
    Collider* collider = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Handle> handles_;
  std::vector<uint32_t> freeHandles_;
  std::vector<Collider*> order_;  // for a deterministic sync order; empty places are gaps_
  size_t gaps_ = 0;
  std::vector<Collider*> free_;    // the dynamic ones (perhaps no longer), in the same order
  uint64_t layerChangesSeen_ = 0;  // the engine's count of layer changes at the last sync
  mutable std::vector<uint64_t> scratch_;
};

namespace Physics {
/// The sphere overlap query of the current physics system (empty when there is none).
std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask);
}  // namespace Physics

/// Registers the collider and rigid body components.
void registerPhysicsComponents();

}  // namespace bm
