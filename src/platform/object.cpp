/*
 * Keeps a tree of scene objects whose world transforms and activity follow from their ancestors.
 * Transform setters store local values and mark one object as moved; a later read goes through
 * updateWorld(), which brings the ancestors up to date first and calls computeWorld() only where a
 * cached result is stale. Activity works the other way: setActive() and setParent() push it down
 * the subtree at once through refreshActive(), which makes the components' create, enable and
 * disable calls. The engine is told of layer, structure and root changes, and component calls run
 * inside an Engine::Scope.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <span>

#include "platform/assert.h"
#include "platform/engine.h"
#include "platform/pool.h"

namespace bm {

// On a cache line of their own pool (see pool.h), so that a row, its holder and its robots lie
// side by side and the fields a move writes share one line.
void* SceneObject::operator new(size_t size) { return poolAllocate(size, 64); }
void SceneObject::operator delete(void* p, size_t size) noexcept { poolFree(p, size, 64); }

SceneObject::SceneObject(Engine& engine, SharedString name, bool prototype)
    : prototype_(prototype), engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // One at a time, last first, so that a component's destructor sees only live siblings.
  while (!components_.empty()) {
    // The component leaves the list before it dies, so a destructor that walks components(), as
    // Rigidbody's does, meets neither itself nor an empty pointer.
    std::unique_ptr<Component> c = std::move(components_.back());
    components_.pop_back();
    c.reset();
  }
}

std::string SceneObject::uniqueName() const { return name() + "#" + std::to_string(serial_); }

void SceneObject::setLayer(int l) {
  // Level files are checked for their layer numbers as they load: a wrong one here is the code's.
  BM_ASSERT(l >= 0 && l < Layers::kCount, "a layer number outside 0-31");
  if (l == layer_) return;
  layer_ = static_cast<uint8_t>(l);
  engine_->noteLayerChange();
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // Children need no call here, since refreshActive() goes down to them itself. A root counts as
  // having an active parent.
  refreshActive(parentActive);
}

void SceneObject::refreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_ && !prototype_ && !held_;
  if (now != activeInHierarchy_) {
    Engine::Scope scope(*engine_);  // the calls below are this object's engine's
    // Stored before the component calls, so that they read the new state and a nested setActive()
    // compares against it.
    activeInHierarchy_ = now;
    // Indexing, not iterators: a call may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (now) {
        if (!c.created_) {
          // Set before the call: if onCreate() switches the object off and on again, the nested
          // pass must not create this component twice.
          c.created_ = true;
          c.onCreate();
        }
        // onCreate() may have deactivated the object or already caused the enable call, so both
        // are checked again; enabledCalled_ keeps enable and disable calls paired.
        if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy_) {
          c.markEnabled();
          c.onEnable();
        }
      } else {
        if (c.enabledCalled_) {
          c.enabledCalled_ = false;
          c.onDisable();
        }
        c.StopAllRoutines();
      }
    }
  }
  // Passes the member, not `now`, because a component call may have changed it meanwhile. Children
  // whose own state comes out unchanged get no calls.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

// ---- transform -----------------------------------------------------------------------------

// translate(p) * mat4_cast(q) * scale(s) and parent * local, written out for affine matrices:
// the products by the zeros and ones of those matrices are left out, and so is the last row,
// which stays 0, 0, 0, 1. What they added could only turn a zero's sign, and the ones that
// reach the results are kept (a -0 position reads +0, as the full product made it).
void SceneObject::computeWorld() const {
  const glm::mat3 r = glm::mat3_cast(localRot_);
  glm::mat4x3 local;
  for (int j = 0; j < 3; ++j) local[j] = r[j] * localScale_[j];
  local[3] = localPos_ + Vec3(0.f);
  if (parent_) {
    // Reads the parent's cache directly, so the parent must be current already; updateWorld() sees
    // to that.
    const glm::mat4x3& m = parent_->world_;
    const Vec3 zeros = parent_->lastRowZeros();
    unsigned signs = 0;
    for (int j = 0; j < 3; ++j) {
      world_[j] = m[0] * local[j].x + m[1] * local[j].y + m[2] * local[j].z;
      const float w = zeros.x * local[j].x + zeros.y * local[j].y + zeros.z * local[j].z;
      // Bit j holds the sign of column j's zero. With zeros of +0, a second column of (-1, -2, -3)
      // sums to -0 and sets bit 1, which lastRowZeros() turns back into a -0 in y.
      signs |= static_cast<unsigned>(std::signbit(w)) << j;
    }
    lastRowSigns_ = static_cast<uint8_t>(signs);
    world_[3] = m[0] * local[3].x + m[1] * local[3].y + m[2] * local[3].z + m[3];
    worldRot_ = glm::normalize(parent_->worldRot_ * localRot_);
    worldScale_ = parent_->worldScale_ * localScale_;
    parentStamp_ = parent_->worldStamp_;
  } else {
    world_ = local;
    lastRowSigns_ = 0;
    worldRot_ = localRot_;
    worldScale_ = localScale_;
  }
  localMoved_ = false;
  // Makes the children's caches stale without touching them: their parentStamp_ no longer matches.
  ++worldStamp_;
}

void SceneObject::updateWorld() const {
  if (parent_) {
    // The parent goes first, or its stamp could still be the old one. If it moves from 4 to 5
    // here, a child that stored 4 is computed again even though its own local transform never
    // changed.
    parent_->updateWorld();
    if (!localMoved_ && parentStamp_ == parent_->worldStamp_) return;
  } else if (!localMoved_) {
    return;
  }
  computeWorld();
}

void SceneObject::setLocalPosition(const Vec3& p) {
  localPos_ = p;
  markMoved();
}
void SceneObject::setLocalRotation(const Quat& q) {
  localRot_ = glm::normalize(q);
  markMoved();
}
void SceneObject::copyLocalTransform(const SceneObject& other) {
  localPos_ = other.localPos_;
  localRot_ = other.localRot_;
  localScale_ = other.localScale_;
  markMoved();
}
void SceneObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markMoved();
}

void SceneObject::setPosition(const Vec3& p) {
  if (parent_) {
    // The 1 in w makes the parent's translation count: under an unrotated, unscaled parent at (10,
    // 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
    setLocalPosition(Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1.f)));
  } else {
    setLocalPosition(p);
  }
}

void SceneObject::setRotation(const Quat& q) {
  if (parent_) {
    // World rotation is parent * local, so the parent's inverse has to stand on the left.
    setLocalRotation(glm::inverse(parent_->rotation()) * q);
  } else {
    setLocalRotation(q);
  }
}

void SceneObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
  setPosition(p);
  setRotation(q);
}

Vec3 SceneObject::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.f)); }
Vec3 SceneObject::inverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.f));
}

// ---- hierarchy -----------------------------------------------------------------------------

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
  BM_ASSERT(newParent != this, "an object made its own parent");
  BM_ASSERT(!newParent || !newParent->isDescendantOf(this), "an object made a child of its own descendant (a cycle)");
  if (newParent == parent_) return;
  // The world pose is read while the old parent is still linked; after the switch these calls
  // would answer for the new one.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  engine_->noteStructureChange();
  if (parent_) {
    parent_->removeChild(this);
  } else {
    // An object is listed either among its parent's children or among the engine's roots, so it
    // leaves one list before it joins the other.
    engine_->setRoot(this, false);
  }
  parent_ = newParent;
  if (parent_) {
    parent_->addChild(this);
  } else {
    engine_->setRoot(this, true);
  }
  // Stamps count per parent, so the new parent's could happen to equal the stored one; the flag
  // forces a recompute regardless.
  markMoved();
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
    auto safeDiv = [](float a, float b) { return b == 0.f ? a : a / b; };
    // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's scale
    // is 0, the world value is kept instead of dividing.
    setLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  // Comes last, so that component calls see the finished hierarchy and transform.
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::addChild(SceneObject* c) { children_.push_back(c); }

// `c` must be in the list, as erasing at end() is undefined. The remaining children keep their
// order.
void SceneObject::removeChild(SceneObject* c) { children_.erase(std::find(children_.begin(), children_.end(), c)); }

int SceneObject::siblingIndex() const {
  const std::span<SceneObject* const> list =
      parent_ ? std::span<SceneObject* const>(parent_->children_) : std::span<SceneObject* const>(engine_->roots());
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Skipping empty parts makes "/a//b" equal to "a/b"; an empty path returns this object.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing above a root gives null, which ends the loop and is returned.
      at = at->parent_;
      continue;
    }
    const SceneObject* next = nullptr;
    for (auto* c : at->children_)
      if (c->name() == part) {
        // Among children of the same name, the first in sibling order wins, with no backtracking
        // if the rest of the path fails below it.
        next = c;
        break;
      }
    at = next;
  }
  return const_cast<SceneObject*>(at);
}

bool SceneObject::destroyRequested() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o->destroyRequested_) return true;
  return false;
}

bool SceneObject::isDescendantOf(const SceneObject* o) const {
  // Starts at the parent, so an object is not its own descendant.
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == o) return true;
  return false;
}

std::string SceneObject::path() const {
  std::string p = name();
  for (const SceneObject* a = parent_; a; a = a->parent_) p = a->name() + "/" + p;
  return p;
}

Component* SceneObject::addComponent(const TypeInfo& type) {
  std::unique_ptr<Component> c = type.make();
  Component* raw = c.get();
  // Owner and type are set before the engine or onCreate() sees the component, since both may rely
  // on object().
  raw->object_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  if (!prototype_) engine_->attachComponent(*raw);
  // On an inactive object created_ stays false, and refreshActive() makes these calls once the
  // object becomes active.
  if (activeInHierarchy_) {
    Engine::Scope scope(*engine_);
    raw->created_ = true;
    raw->onCreate();
    if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_) {
      raw->markEnabled();
      raw->onEnable();
    }
  }
  return raw;
}

}  // namespace bm
