#pragma once
// Scene objects: a transform in a hierarchy, a name, a tag, a layer, an active flag and components.
//
// Positions are in world units, rotations are unit quaternions (Euler angles in degrees, see
// math.h). Local values are relative to the parent. World values are cached and recomputed
// when the object or one of its ancestors moved.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/pool.h"
#include "platform/shared_string.h"

namespace bm {

class Engine;

/// An object's components, in the order they were added.
using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
/// An object's children, in sibling order.
using ChildList = std::vector<SceneObject*, PoolAllocator<SceneObject*>>;

class SceneObject : public EngineObject {
 public:
  SceneObject(Engine& engine, SharedString name, bool prototype);
  ~SceneObject() override;
  // Scene objects come from the engine's pools (pool.h) on cache lines of their own, side by
  // side in creation order: a robot and its row neighbours share pages and cache lines
  // instead of lying among their components. (Sanitizer builds take them from the global
  // heap, where every freed object is watched.)
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_.str(); }
  void setName(std::string n) { name_ = SharedString(std::move(n)); }
  /// Unique within its engine: 1 for the first object the engine made (template objects
  /// included), counting up in creation order; never reused.
  uint64_t serial() const { return serial_; }
  /// "<name>#<serial>", e.g. "Row#12": names this one object even where many share a path.
  std::string uniqueName() const;
  const std::string& tag() const { return tag_.str(); }
  /// Every object with one tag shares that tag's string (SharedString::interned).
  void setTag(std::string_view t) { tag_ = SharedString::interned(t); }
  bool compareTag(std::string_view t) const { return tag_.str() == t; }
  int layer() const { return layer_; }
  /// `l` from 0 to 31 (asserted).
  void setLayer(int l);

  // --- activity
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active (templates are never active in the hierarchy).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);
  /// A stored template object (or a part of one): never gets engine calls.
  bool isPrototype() const { return prototype_; }
  /// Destruction was requested for this object or an ancestor: it goes at the end of the frame.
  bool destroyRequested() const;

  // --- transform
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(const Vec3& p);
  Quat localRotation() const { return localRot_; }
  /// Stores q normalized.
  void setLocalRotation(const Quat& q);
  /// Stores `unit` as it is: for a rotation already normalized with glm::normalize, as
  /// setLocalRotation would store it (one heading given to many objects is normalized once).
  void setNormalizedLocalRotation(const Quat& unit) {
    localRot_ = unit;
    markMoved();
  }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);
  /// Takes the other object's local position, rotation and scale bit for bit (clones must not
  /// drift from their template by normalizing the rotation again).
  void copyLocalTransform(const SceneObject& other);

  Vec3 position() const {
    updateWorld();
    return world_[3];
  }
  void setPosition(const Vec3& p);
  Quat rotation() const {
    updateWorld();
    return worldRot_;
  }
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
  /// Product of the scales down the hierarchy (ignores skew from rotated, unevenly scaled parents).
  Vec3 lossyScale() const {
    updateWorld();
    return worldScale_;
  }
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  /// position(), rotation() and lossyScale() from one check of the chain above.
  void worldPose(Vec3& p, Quat& q, Vec3& s) const {
    updateWorld();
    p = world_[3];
    q = worldRot_;
    s = worldScale_;
  }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  Mat4 localToWorld() const {
    updateWorld();
    const Vec3 zeros = lastRowZeros();
    return Mat4(Vec4(world_[0], zeros.x), Vec4(world_[1], zeros.y), Vec4(world_[2], zeros.z), Vec4(world_[3], 1.f));
  }
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

  // --- hierarchy
  SceneObject* parent() const { return parent_; }
  /// Re-parents; by default keeps the world position, rotation and (roughly) scale. The new
  /// parent is never this object nor one of its descendants (asserted).
  void setParent(SceneObject* newParent, bool keepWorld = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  SceneObject* child(int i) const { return children_[static_cast<size_t>(i)]; }
  const ChildList& children() const { return children_; }
  int siblingIndex() const;
  /// Descendant by a path of names "a/b/c"; null if none.
  SceneObject* find(std::string_view path) const;
  bool isDescendantOf(const SceneObject* o) const;
  /// Path of names from the top of the scene (or of the template), "Army/Rows/Row".
  std::string path() const;

  // --- components
  template <class T>
  T* addComponent() {
    const TypeInfo& t = ComponentRegistry::instance().ensure<T>();
    return static_cast<T*>(addComponent(t));
  }
  Component* addComponent(const TypeInfo& type);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  /// Depth first, this object first; includes inactive children.
  template <class T>
  T* getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (T* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  const ComponentList& components() const { return components_; }

 private:
  friend class Engine;
  /// The local transform changed: the world transforms of this object and its subtree are
  /// computed again when next read. Touches this object only.
  void markMoved() { localMoved_ = true; }
  void updateWorld() const;
  void computeWorld() const;
  /// The first three entries of the world matrix's last row: zeros, with their signs.
  Vec3 lastRowZeros() const {
    return {(lastRowSigns_ & 1u) ? -0.f : 0.f, (lastRowSigns_ & 2u) ? -0.f : 0.f, (lastRowSigns_ & 4u) ? -0.f : 0.f};
  }
  void refreshActive(bool parentActive);
  void addChild(SceneObject* c);
  void removeChild(SceneObject* c);

  // World transforms are cached and checked when read, not marked from above: each object
  // counts the times its world transform was computed (`worldStamp_`), and a child's cache is
  // current while its own local transform is unchanged and its parent's count is the one it
  // was computed from. Moving an object touches that object alone, however many descendants
  // it has; a read walks up to the top of the hierarchy, whose objects a row's eight robots
  // share.
  //
  // The fields that a move writes come first, in the object's first cache line (the pool
  // hands out slots aligned to one): turning a robot writes that line and reads nothing of it.
  // The flags and the layer fill the bytes before parent_.
  bool activeInHierarchy_ = false;
  mutable bool localMoved_ = true;    // local transform (or parent) changed since the last compute
  mutable uint8_t lastRowSigns_ = 0;  // see world_
  bool activeSelf_ = true;
  bool prototype_;
  uint8_t layer_ = 0;  // 0..31
  bool destroyRequested_ : 1 = false;
  bool dying_ : 1 = false;
  bool keepOnLoad_ : 1 = false;
  bool held_ : 1 = false;  // made while creation calls were held back
  SceneObject* parent_ = nullptr;
  mutable uint64_t worldStamp_ = 0;   // times world_ was computed
  mutable uint64_t parentStamp_ = 0;  // the parent's worldStamp_ that world_ was computed from
  Quat localRot_{1.f, 0.f, 0.f, 0.f};

  Vec3 localPos_{0.f};
  Vec3 localScale_{1.f};
  mutable Vec3 worldScale_{1.f};
  mutable Quat worldRot_{1.f, 0.f, 0.f, 0.f};
  // The affine world matrix without its last row: the columns of the rotated and scaled axes,
  // then the position. The last row is 0, 0, 0, 1 but for the signs of its zeros, which the
  // product with the parent's matrix gives them; a bit each in lastRowSigns_ keeps them, so
  // that localToWorld() is the full product to the bit (an inverse can carry a zero's sign
  // into a result).
  mutable glm::mat4x3 world_{1.f};

  ChildList children_;
  Engine* engine_;
  uint64_t serial_ = 0;
  SharedString name_;
  SharedString tag_ = SharedString::untagged();
  ComponentList components_;
};

}  // namespace bm
