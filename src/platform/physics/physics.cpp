#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/object.h"
#include "platform/physics/physics_world.h"
#include "platform/prefetch.h"

namespace bm {
namespace {
// The Rigidbody of the nearest ancestor of `o`, not counting `o` itself.
Rigidbody* ancestorBody(const SceneObject& o) {
  for (SceneObject* p = o.parent(); p; p = p->parent())
    if (auto* rb = p->getComponent<Rigidbody>()) return rb;
  return nullptr;
}

// What the world is told about the body behind a collider. A collider on its own object's
// Rigidbody is that body; one on an ancestor's is a kinematic part that follows its own object
// (the world holds one shape per body); all parts of a body share its group, so that they never
// meet each other.
struct BodyState {
  phys::Motion motion = phys::Motion::Static;
  bool gravity = false;
  bool interpolate = false;
  bool freezeRotation = false;
  uint32_t group = 0;
};

BodyState bodyState(const Collider& c, Rigidbody* own) {
  BodyState s;
  // Robots have their own Rigidbody: the walk up the hierarchy is only for the others.
  Rigidbody* body = own ? own : ancestorBody(*c.object());
  if (!body) return s;
  s.group = body->slot() + 1;
  if (!own) {
    s.motion = phys::Motion::Kinematic;
    return s;
  }
  s.motion = own->isKinematic ? phys::Motion::Kinematic : phys::Motion::Dynamic;
  s.gravity = own->useGravity;
  s.interpolate = own->interpolation == Interpolation::Interpolate;
  s.freezeRotation = own->freezeRotation;
  return s;
}

// All the world is told about a collider's body, but for its mass and user.
phys::BodyDesc descOf(const Collider& c, const BodyState& st, int shapeKind) {
  phys::BodyDesc d;
  d.shape = static_cast<phys::Shape>(shapeKind);
  d.center = c.center;
  d.isTrigger = c.isTrigger;
  d.layer = c.object()->layer();
  d.motion = st.motion;
  d.useGravity = st.gravity;
  d.interpolate = st.interpolate;
  d.freezeRotation = st.freezeRotation;
  d.group = st.group;
  return d;
}

// A collider whose notifications may still be delivered.
bool inPlay(const Collider& c) { return c.isActiveAndEnabled() && !c.object()->destroyRequested(); }

phys::ForceMode toPhys(ForceMode m) {
  switch (m) {
    case ForceMode::Force:
      return phys::ForceMode::Force;
    case ForceMode::Acceleration:
      return phys::ForceMode::Acceleration;
    case ForceMode::Impulse:
      return phys::ForceMode::Impulse;
    case ForceMode::VelocityChange:
      return phys::ForceMode::VelocityChange;
  }
  return phys::ForceMode::Force;
}
}  // namespace

const std::vector<std::pair<Interpolation, const char*>>& EnumNames<Interpolation>::names() {
  static const std::vector<std::pair<Interpolation, const char*>> n = {{Interpolation::None, "None"},
                                                                       {Interpolation::Interpolate, "Interpolate"}};
  return n;
}

// ---- colliders -------------------------------------------------------------------------------

Collider::~Collider() {
  if (system_) system_->remove(*this);
}

void Collider::onCreate() { rb_ = object()->getComponent<Rigidbody>(); }

void Collider::onEnable() {
  if (!system_) {
    if (PhysicsSystem* s = PhysicsSystem::of(object()->engine())) s->add(*this);
  } else {
    // A layer changed while the collider was away counts before the next step, as it does
    // for queries (see PhysicsSystem::overlapSphere).
    system_->world().setLayer(body_, object()->layer());
    system_->world().setEnabled(body_, true);
  }
}

void Collider::onDisable() {
  if (system_) system_->world().setEnabled(body_, false);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (rb_) return rb_;
  if (auto* own = object()->getComponent<Rigidbody>()) return own;
  return ancestorBody(*object());
}

Result<> Collider::checkBody() const {
  if (isTrigger || object()->getComponent<Rigidbody>()) return {};
  Rigidbody* body = ancestorBody(*object());
  if (!body || body->isKinematic) return {};
  return refusal("a solid collider cannot be a part of the simulated Rigidbody on \"" + body->object()->path() +
                 "\": give its object a Rigidbody of its own, make that one kinematic, or make the collider a trigger");
}

int BoxCollider::shapeKind() const { return static_cast<int>(phys::Shape::Box); }
void BoxCollider::shapeSize(Vec3& s, float& r, float& h) const {
  s = size;
  r = 0.f;
  h = 0.f;
}
int SphereCollider::shapeKind() const { return static_cast<int>(phys::Shape::Sphere); }
void SphereCollider::shapeSize(Vec3& s, float& r, float& h) const {
  s = Vec3(0.f);
  r = radius;
  h = 0.f;
}
int CapsuleCollider::shapeKind() const { return static_cast<int>(phys::Shape::Capsule); }
void CapsuleCollider::shapeSize(Vec3& s, float& r, float& h) const {
  s = Vec3(0.f);
  r = radius;
  h = height;
}

// ---- rigid bodies ----------------------------------------------------------------------------

void Rigidbody::onCreate() {
  for (auto& c : object()->components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) col->rb_ = this;
}

Rigidbody::~Rigidbody() {
  if (!object()) return;
  for (auto& c : object()->components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->rb_ == this) col->rb_ = nullptr;
}

Collider* Rigidbody::firstCollider() const {
  for (auto& c : object()->components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->system_) return col;
  return nullptr;
}

Vec3 Rigidbody::velocity() const {
  if (velocityPending_) return pendingVelocity_;
  Collider* c = firstCollider();
  return c ? c->system_->world().velocity(c->body_) : Vec3(0.f);
}

void Rigidbody::setVelocity(const Vec3& v) {
  Collider* c = firstCollider();
  if (!c) {
    pendingVelocity_ = v;
    velocityPending_ = true;
    return;
  }
  c->system_->sync(*c);  // a body switched to free this frame must be free before it moves
  c->system_->world().setVelocity(c->body_, v);
}

Vec3 Rigidbody::angularVelocity() const {
  Collider* c = firstCollider();
  return c ? c->system_->world().angularVelocity(c->body_) : Vec3(0.f);
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  Collider* c = firstCollider();
  if (!c) return;
  c->system_->sync(*c);  // as setVelocity: a body switched to free this frame spins free
  c->system_->world().setAngularVelocity(c->body_, w);
}

void Rigidbody::push(const Vec3& f, ForceMode mode, bool local) {
  Collider* c = firstCollider();
  if (!c) return;
  c->system_->sync(*c);
  c->system_->world().addForce(c->body_, f, toPhys(mode), local ? phys::Space::Local : phys::Space::World);
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) { push(f, mode, false); }
void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { push(f, mode, true); }

// ---- the system ------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Engine& engine)
    : engine_(engine), world_(std::make_unique<phys::PhysicsWorld>(engine.layers().collisionMatrix())) {
  EngineService<PhysicsSystem>::set(engine_, this);
  engine_.addSystem(this);
  layerChangesSeen_ = engine_.layerChanges();
  // Colliders that already exist join now.
  engine_.forEachObject([&](SceneObject& o) {
    for (auto& c : o.components())
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled()) add(*col);
  });
}

PhysicsSystem::~PhysicsSystem() {
  for (auto* c : order_) {
    if (!c) continue;
    c->system_ = nullptr;
    c->body_ = 0;
  }
  engine_.removeSystem(this);
  if (of(engine_) == this) EngineService<PhysicsSystem>::set(engine_, nullptr);
}

PhysicsSystem* PhysicsSystem::of(const Engine& engine) { return EngineService<PhysicsSystem>::of(engine); }
PhysicsSystem* PhysicsSystem::current() { return Engine::hasCurrent() ? of(Engine::current()) : nullptr; }

void PhysicsSystem::add(Collider& c) {
  if (c.system_ || c.object()->isPrototype()) return;
  Rigidbody* rb = c.rb_;
  phys::BodyDesc d = descOf(c, bodyState(c, rb), c.shapeKind());
  c.shapeSize(d.size, d.radius, d.height);
  d.mass = rb ? std::max(rb->mass, 1e-4f) : 1.f;
  uint32_t at;
  if (freeHandles_.empty()) {
    at = uint32_t(handles_.size());
    handles_.emplace_back();
  } else {
    at = freeHandles_.back();
    freeHandles_.pop_back();
  }
  Handle& h = handles_[at];
  h.collider = &c;
  d.user = (uint64_t(h.generation) << 32) | at;
  SceneObject& o = *c.object();
  o.worldPose(c.lastPos_, c.lastRot_, c.lastScale_);
  c.body_ = world_->create(d, c.lastPos_, c.lastRot_, c.lastScale_);
  c.system_ = this;
  c.orderIndex_ = uint32_t(order_.size());
  order_.push_back(&c);
  if (d.motion == phys::Motion::Dynamic) listFree(c);
  if (rb && rb->velocityPending_) {
    world_->setVelocity(c.body_, rb->pendingVelocity_);
    rb->velocityPending_ = false;
  }
}

void PhysicsSystem::remove(Collider& c) {
  if (c.system_ != this) return;
  const uint32_t at = uint32_t(world_->user(c.body_));
  world_->destroy(c.body_);
  Handle& h = handles_[at];
  h.collider = nullptr;
  ++h.generation;
  freeHandles_.push_back(at);
  // Its place stays empty until the next step closes the gaps: a level of ten thousand robots
  // going away would otherwise move the whole list once per collider.
  order_[c.orderIndex_] = nullptr;
  ++gaps_;
  std::erase(free_, &c);
  c.system_ = nullptr;
  c.body_ = 0;
}

void PhysicsSystem::sync(Collider& c) {
  SceneObject& o = *c.object();
  const BodyState st = bodyState(c, c.rb_);
  const phys::Motion motion = st.motion;
  phys::BodyDesc d = descOf(c, st, c.shapeKind());
  c.shapeSize(d.size, d.radius, d.height);
  if (world_->update(c.body_, d) && motion == phys::Motion::Dynamic) listFree(c);
  // Static and kinematic bodies follow their object; a free body only when the game moved
  // the object itself since the last step (a teleport).
  Vec3 p, s;
  Quat q;
  o.worldPose(p, q, s);
  if (motion != phys::Motion::Dynamic || p != c.lastPos_ || q != c.lastRot_ || s != c.lastScale_) {
    world_->setPose(c.body_, p, q, s);
    c.lastPos_ = p;
    c.lastRot_ = q;
    c.lastScale_ = s;
  }
}

// Keeps free_ in the order of order_ (a body on a child of another follows it); closing the
// gaps of order_ keeps that order.
void PhysicsSystem::listFree(Collider& c) {
  if (std::find(free_.begin(), free_.end(), &c) != free_.end()) return;
  auto at = std::upper_bound(free_.begin(), free_.end(), c.orderIndex_,
                             [](size_t i, const Collider* x) { return i < x->orderIndex_; });
  free_.insert(at, &c);
}

void PhysicsSystem::physicsStep(float dt) {
  // The colliders, their objects and bodies lie all over the heap: fetching the ones a few
  // places ahead while this one is synced keeps the walk from waiting on memory: twelve
  // places (colliders 24) measured 1-2% faster than four for a marching army. Fetching every
  // line of each was measured too: no faster on a quiet machine, slower on a busy one.
  constexpr size_t kAhead = 12;
  if (gaps_ > 0) {
    std::erase(order_, nullptr);
    for (size_t i = 0; i < order_.size(); ++i) order_[i]->orderIndex_ = uint32_t(i);
    gaps_ = 0;
  }
  const size_t n = order_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) prefetchLines(order_[i + 2 * kAhead], 3);
    if (i + kAhead < n) {
      const Collider* next = order_[i + kAhead];
      prefetchLines(next->object(), 3);
      prefetch(next->rb_);
    }
    Collider* c = order_[i];
    if (c->isActiveAndEnabled()) sync(*c);
  }
  layerChangesSeen_ = engine_.layerChanges();
  world_->step(dt);
  // Free bodies move their objects, in the order of order_.
  std::erase_if(free_, [&](const Collider* c) { return world_->motion(c->body_) != phys::Motion::Dynamic; });
  for (auto* c : free_) {
    if (!c->isActiveAndEnabled()) continue;
    Vec3 p;
    Quat q;
    world_->pose(c->body_, p, q);
    SceneObject& o = *c->object();
    o.setPosition(p);
    o.setRotation(q);
    c->lastPos_ = o.position();
    c->lastRot_ = o.rotation();
  }
  deliver();
}

void PhysicsSystem::deliver() {
  // Copies: a handler may change the world.
  const std::vector<phys::Contact> triggers = world_->triggerEntries();
  const std::vector<phys::Contact> collisions = world_->collisionBegins();
  for (const auto& ct : triggers) deliverPair(ct.a, ct.b, true);
  for (const auto& ct : collisions) deliverPair(ct.a, ct.b, false);
}

void PhysicsSystem::deliverPair(uint64_t a, uint64_t b, bool trigger) {
  // Looked up afresh before every call: a handler may disable either collider, deactivate or
  // destroy its object, or add components, and what it took out of play hears no more.
  auto live = [&](uint64_t user) -> Collider* {
    Collider* c = colliderOf(user);
    return c && inPlay(*c) ? c : nullptr;
  };
  for (int side = 0; side < 2; ++side) {
    const uint64_t self = side == 0 ? a : b, otherUser = side == 0 ? b : a;
    Collider* me = live(self);
    if (!me || !live(otherUser)) return;
    // The collider's own object first, then its body's (a compound body's root hears about
    // every part).
    Rigidbody* body = me->attachedRigidbody();
    SceneObject* holders[2] = {me->object(), body && body->object() != me->object() ? body->object() : nullptr};
    for (SceneObject* o : holders) {
      if (!o) continue;
      // Indexing: a handler may add components.
      for (size_t i = 0; i < o->components().size(); ++i) {
        Collider* other = live(otherUser);
        if (!live(self) || !other) return;
        Component* comp = o->components()[i].get();
        if (!comp->isActiveAndEnabled()) continue;
        if (trigger) {
          comp->onTriggerEnter(*other);
        } else {
          Collision col{other, other->object(), other->attachedRigidbody()};
          comp->onCollisionEnter(col);
        }
      }
    }
  }
}

Collider* PhysicsSystem::colliderOf(uint64_t user) const {
  const uint32_t at = uint32_t(user);
  if (at >= handles_.size()) return nullptr;
  const Handle& h = handles_[at];
  return h.generation == uint32_t(user >> 32) ? h.collider : nullptr;
}

std::vector<Collider*> PhysicsSystem::overlapSphere(const Vec3& center, float radius, LayerMask mask) const {
  // The world holds the layers of the last step; a layer changed since then counts already,
  // so after any change ask for every layer and filter on the objects' current ones.
  const uint32_t ask = engine_.layerChanges() == layerChangesSeen_ ? mask.value : 0xFFFFFFFFu;
  scratch_.clear();
  world_->overlapSphere(center, radius, ask, scratch_);
  std::vector<Collider*> out;
  for (uint64_t u : scratch_) {
    Collider* c = colliderOf(u);
    if (c && c->isActiveAndEnabled() && mask.contains(c->object()->layer())) out.push_back(c);
  }
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  PhysicsSystem* s = PhysicsSystem::current();
  return s ? s->overlapSphere(center, radius, mask) : std::vector<Collider*>{};
}

void registerPhysicsComponents() {
  auto& r = ComponentRegistry::instance();
  r.ensure<BoxCollider>();
  r.ensure<SphereCollider>();
  r.ensure<CapsuleCollider>();
  r.ensure<Rigidbody>();
}

}  // namespace bm
