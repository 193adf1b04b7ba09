// Physics world on Bullet.
//
// The library simulates and collides what has to be solved: dynamic bodies and solids. Bodies
// that the solver has to move or push with (dynamic bodies and kinematic solids) are
// btRigidBody, static solids plain btCollisionObject. Each object carries its slot in the user
// index, its kind bits in the second user index and its group (the parts of one compound body)
// in the third, which is all the pair filter needs to decide a pair.
//
// Triggers never touch anything in the solver, so their pairs are not the library's business:
// every body in the world also sits in a grid of our own, one per layer (see LayerGrid), and
// trigger pairs and sphere queries are found there and tested exactly (shape_overlap.h). Static
// and kinematic triggers (the robots of the army, gates, mines) live only in that grid: a
// marching army of ten thousand robots costs the library nothing. A dynamic trigger is in the
// library's world for its motion only, with no pairs there.
//
// After each step the touching pairs are gathered and compared with the previous step's set;
// that comparison, not any callback of the library, makes the begin events. Solid pairs touch
// when the library's contact manifold has a point; trigger pairs when their exact test says so
// (see collectTouching).
#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/assert.h"
#include "platform/physics/shape_overlap.h"

namespace bm::phys {
namespace {

constexpr int kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxGeneration = (1u << (32 - kIndexBits)) - 1;

// Kind bits kept in the collision object's second user index.
constexpr int kTriggerBit = 1;
constexpr int kKinematicBit = 2;
constexpr int kDynamicBit = 4;

constexpr float kGravity = -9.81f;
// Bullet's default box margin, reduced for thin boxes so that they keep their size.
constexpr float kBoxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;
// Bullet's default sleeping thresholds (0.8 m/s) put slowly sliding bodies to sleep.
constexpr float kSleepLinear = 0.2f;
constexpr float kSleepAngular = 0.2f;
// How far ahead of a moving body its broadphase leaf reaches, in half extents of the body.
// Bullet's 0.5 makes a marching robot rebuild its leaf, and search the tree for new pairs,
// every other step; at 2 it is every sixth step. Longer leaves would reach the next row of
// the army and make pairs there (see docs/physics.md).
constexpr float kLeafPrediction = 2.f;
// A trigger pair begins to overlap within this distance (exact contact, give or take rounding)
// and goes on overlapping until its shapes are further apart than kTouchKeep.
constexpr float kTouchBegin = 1e-4f;
constexpr float kTouchKeep = 0.01f;

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

int kindBits(bool trigger, Motion m) {
  return (trigger ? kTriggerBit : 0) | (m == Motion::Kinematic ? kKinematicBit : 0) |
         (m == Motion::Dynamic ? kDynamicBit : 0);
}

// A pair that can notify or collide: with a trigger, at least one rigid body (kinematic or
// dynamic); between solids, at least one dynamic body. Everything else (static with static,
// kinematic with kinematic or with static solids) is never built.
bool pairWanted(int a, int b) {
  int both = a | b;
  if (both & kTriggerBit) return (both & (kKinematicBit | kDynamicBit)) != 0;
  return (both & kDynamicBit) != 0;
}

// Only bodies that the solver moves or pushes with need a rigid body.
template <class Desc>
bool needsRigidBody(const Desc& d) {
  return d.motion == Motion::Dynamic || (d.motion == Motion::Kinematic && !d.isTrigger);
}

// Static and kinematic triggers are left out of the library altogether (see the top of the file).
template <class Desc>
bool gridOnly(const Desc& d) {
  return d.isTrigger && d.motion != Motion::Dynamic;
}

// The grid: square cells on the ground plane (x, z), the size of two rows of the army. A body
// spanning more cells than kMaxCells (the ground, a long wall) is kept in its layer's list of
// large bodies instead, which every query looks through.
constexpr float kCell = 4.f;
constexpr int64_t kMaxCells = 64;
// Cells are counted within this range either way; anything further out shares the last one.
constexpr float kCellLimit = 1e6f;
// Bounds in the grid reach this far beyond the shape: more than a pair's keeping distance.
constexpr float kBoundsPad = 0.02f;

inline int32_t cellOf(float v) {
  if (!(v == v)) return 0;  // NaN: the cell at the origin
  const float c = std::clamp(v, -kCellLimit, kCellLimit) * (1.f / kCell);
  const int32_t i = int32_t(c);  // towards zero; floor below
  return float(i) > c ? i - 1 : i;
}
uint64_t cellKey(int32_t x, int32_t z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }

bool boundsMeet(const Vec3& lo0, const Vec3& hi0, const Vec3& lo1, const Vec3& hi1) {
  return lo0.x <= hi1.x && lo1.x <= hi0.x && lo0.y <= hi1.y && lo1.y <= hi0.y && lo0.z <= hi1.z && lo1.z <= hi0.z;
}

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // The parts of one body never meet each other.
    int g0 = o0->getUserIndex3();
    if (g0 != 0 && g0 == o1->getUserIndex3()) return false;
    return pairWanted(o0->getUserIndex2(), o1->getUserIndex2());
  }
};

// Key of a touching pair: both slots, low first, and whether it is a trigger pair, so that a
// pair that turns from trigger to solid begins again, as a collision.
uint64_t pairKey(uint32_t s0, uint32_t s1, bool trigger) {
  if (s0 > s1) std::swap(s0, s1);
  return (uint64_t(s0) << 33) | (uint64_t(s1) << 1) | (trigger ? 1u : 0u);
}
uint32_t keyLow(uint64_t k) { return uint32_t(k >> 33); }
uint32_t keyHigh(uint64_t k) { return uint32_t(k >> 1) & kIndexMask; }
bool keyTrigger(uint64_t k) { return (k & 1u) != 0; }

}  // namespace

struct PhysicsWorld::Impl {
  // Shape sizes after scaling, for exact queries.
  struct Dims {
    Vec3 half{0.5f};       // box
    float radius = 0.5f;   // sphere, capsule
    float halfSeg = 0.5f;  // capsule: half the length of its core segment
  };

  // What a body keeps of its BodyDesc (the size of a desc that the world never reads again is
  // not kept): the shape's own sizes in `size`, box: its full extents; sphere: x the radius;
  // capsule: x the radius and y the height.
  struct Desc {
    Shape shape = Shape::Box;
    Motion motion = Motion::Static;
    uint8_t layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    bool useGravity = true;
    bool interpolate = false;
    bool freezeRotation = false;
    uint32_t group = 0;
    float mass = 1.f;
    uint64_t user = 0;
    Vec3 center{0.f};
    Vec3 size{1.f};
  };
  static Vec3 shapeSizes(const BodyDesc& d) {
    switch (d.shape) {
      case Shape::Box:
        return d.size;
      case Shape::Sphere:
        return Vec3(d.radius, 0.f, 0.f);
      case Shape::Capsule:
        return Vec3(d.radius, d.height, 0.f);
    }
    return d.size;
  }
  static Desc keep(const BodyDesc& d) {
    return {d.shape,       d.motion,         uint8_t(std::clamp(d.layer, 0, kLayerCount - 1)),
            d.isTrigger,   d.enabled,        d.useGravity,
            d.interpolate, d.freezeRotation, d.group,
            d.mass,        d.user,           d.center,
            shapeSizes(d)};
  }

  // One shape of a kind and size, shared by the bodies that have it.
  using ShapeKey = std::array<uint32_t, 6>;
  struct SharedShape {
    std::unique_ptr<btCollisionShape> shape;
    uint32_t users = 0;
  };
  using ShapeEntry = std::pair<const ShapeKey, SharedShape>;

  // A body, laid out for the placement of every step: what setPose and the grid read first.
  // A grid-only body (a static or kinematic trigger) has no placement of its own: it is made
  // from pos, rot and offset whenever it is asked for, as centreTransform makes it. Dynamic
  // bodies keep their pose before the step in `dynamicPrev`.
  struct Body {
    uint32_t generation = 1;
    bool live = false;
    bool inWorld = false;      // in the library's world
    bool queued = false;       // to be put in before the next step or query (see addPending)
    bool boundsStale = false;  // moved since the broadphase last saw it
    bool inGrid = false;
    bool large = false;
    // A grid-only body whose placement came from the library (when it left it): kept in
    // `heldPlacements` until it is placed again.
    bool heldPlacement = false;
    uint8_t gridLayer = 0;
    Desc desc;
    Vec3 pos{0.f};  // last placement (static, kinematic)
    Quat rot{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
    Vec3 offset{0.f};  // shape centre from the object's origin, in local axes, scaled
    Dims dims;
    // In the grid: padded bounds and the cells they cover.
    int32_t cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;
    Vec3 lo{0.f}, hi{0.f};
    Vec3 movedFrom{0.f};  // kinematic: placement before the moves since `movedAtStep`
    // The step count of those moves, modulo 2^32 (see kinematicVelocity).
    uint32_t movedAtStep = 0;
    uint32_t visit = 0;     // the last grid query that met it
    int memberIndex = -1;   // place in the layer's members
    int dynamicIndex = -1;  // place in `dynamicSlots` and `dynamicPrev`
    uint64_t serial = 0;    // creation order
    ShapeEntry* shape = nullptr;
    // In the library's world: a btRigidBody when needsRigidBody. None for grid-only bodies.
    std::unique_ptr<btCollisionObject> obj;

    btRigidBody* rb() const { return obj ? btRigidBody::upcast(obj.get()) : nullptr; }
    btCollisionShape* collisionShape() const { return shape->second.shape.get(); }
    // Kinematic bodies follow their targets; static ones never wake; dynamic ones as the
    // library says.
    bool awake() const {
      if (desc.motion == Motion::Kinematic) return true;
      return desc.motion == Motion::Dynamic && obj->isActive();
    }
  };

  // The bodies of one layer in the world, and the cells of the small ones.
  struct LayerGrid {
    std::vector<uint32_t> members;
    std::vector<uint32_t> large;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    int triggers = 0;  // members that are triggers
    int moving = 0;    // members that are kinematic or dynamic
  };

  // The library keeps ready-made room for 4,096 contact manifolds and collision algorithms
  // (4.4 MB for every world); only bodies in its solver need them, a few dozen in a level,
  // and past the room it allocates as it goes.
  static btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }

  explicit Impl(const std::array<uint32_t, kLayerCount>& matrix)
      : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    for (int l = 0; l < kLayerCount; ++l) {
      uint32_t m = 0;
      for (int o = 0; o < kLayerCount; ++o)
        if ((matrix[size_t(l)] >> o & 1u) && (matrix[size_t(o)] >> l & 1u)) m |= 1u << o;
      layerMask[size_t(l)] = m;
    }
    world.setGravity(btVector3(0, kGravity, 0));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    broadphase.setVelocityPrediction(kLeafPrediction);
    // Only awake bodies need their bounds refreshed each step; static ones that move are
    // refreshed when they are placed.
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (Body& b : bodies)
      if (b.inWorld && b.obj) world.removeCollisionObject(b.obj.get());
  }

  Body* get(BodyId id) {
    uint32_t index = id & kIndexMask;
    if (id == kNoBody || index >= bodies.size()) return nullptr;
    Body& b = bodies[index];
    return b.live && b.generation == (id >> kIndexBits) ? &b : nullptr;
  }
  const Body* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }
  uint32_t slotOf(const Body& b) const { return uint32_t(&b - bodies.data()); }

  btTransform centreTransform(const Body& b, const Vec3& pos, const Quat& rot) const {
    return btTransform(toBt(rot), toBt(pos + rot * b.offset));
  }

  // The shape's placement.
  btTransform placement(const Body& b) const {
    if (b.obj) return b.obj->getWorldTransform();
    if (b.heldPlacement) return heldPlacementOf(b);
    return centreTransform(b, b.pos, b.rot);
  }
  [[gnu::noinline]] btTransform heldPlacementOf(const Body& b) const { return heldPlacements.at(slotOf(b)); }
  // For a grid-only body, t is what centreTransform makes of its pos and rot.
  void place(Body& b, const btTransform& t) {
    if (b.obj)
      b.obj->setWorldTransform(t);
    else
      dropHeldPlacement(b);
  }
  void dropHeldPlacement(Body& b) {
    if (!b.heldPlacement) return;
    heldPlacements.erase(slotOf(b));
    b.heldPlacement = false;
  }

  void objectPose(const Body& b, Vec3& pos, Quat& rot) const {
    if (b.desc.motion != Motion::Dynamic) {
      pos = b.pos;
      rot = b.rot;
      return;
    }
    const btTransform& t = b.obj->getWorldTransform();
    rot = fromBt(t.getRotation());
    pos = fromBt(t.getOrigin()) - rot * b.offset;
  }

  // The sizes of a shape of `d` under `scale`: only its own kind's sizes are set, the others
  // keep their defaults, so equal shapes have equal sizes bit for bit.
  static Dims shapeDims(const Desc& d, const Vec3& scale) {
    Dims dims;
    Vec3 s = glm::abs(scale);
    switch (d.shape) {
      case Shape::Box:
        dims.half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(kMinExtent));
        break;
      case Shape::Sphere:
        dims.radius = std::max(std::abs(d.size.x) * std::max({s.x, s.y, s.z}), kMinExtent);
        break;
      case Shape::Capsule:
        dims.radius = std::max(std::abs(d.size.x) * std::max(s.x, s.z), kMinExtent);
        dims.halfSeg = std::max(std::abs(d.size.y) * s.y - 2.f * dims.radius, 0.f) * 0.5f;
        break;
    }
    return dims;
  }

  static std::unique_ptr<btCollisionShape> makeShape(Shape kind, const Dims& dims) {
    switch (kind) {
      case Shape::Box: {
        auto box = std::make_unique<btBoxShape>(toBt(dims.half));
        float minHalf = std::min({dims.half.x, dims.half.y, dims.half.z});
        box->setMargin(std::min(kBoxMargin, 0.25f * minHalf));
        return box;
      }
      case Shape::Sphere:
        return std::make_unique<btSphereShape>(dims.radius);
      case Shape::Capsule:
        return std::make_unique<btCapsuleShape>(dims.radius, 2.f * dims.halfSeg);
    }
    return nullptr;
  }

  static float minHalfExtent(const Desc& d, const Dims& dims) {
    if (d.shape == Shape::Box) return std::min({dims.half.x, dims.half.y, dims.half.z});
    return dims.radius;
  }

  // Builds the shape for the current desc and scale and hands it to the object.
  // Bodies of the same shape and size share one shape: 10,000 robots' capsules are one in
  // memory, which the bounds pass of every step reads from the cache. A shape holds no state
  // of its own body, so sharing changes nothing in what the step computes.
  void buildShape(Body& b) {
    b.dims = shapeDims(b.desc, b.scale);
    const ShapeKey key = {uint32_t(b.desc.shape),
                          std::bit_cast<uint32_t>(b.dims.half.x),
                          std::bit_cast<uint32_t>(b.dims.half.y),
                          std::bit_cast<uint32_t>(b.dims.half.z),
                          std::bit_cast<uint32_t>(b.dims.radius),
                          std::bit_cast<uint32_t>(b.dims.halfSeg)};
    ShapeEntry& next = *shapes.try_emplace(key).first;
    if (!next.second.shape) next.second.shape = makeShape(b.desc.shape, b.dims);  // the first body of it
    ++next.second.users;
    b.offset = b.desc.center * b.scale;
    if (b.obj) b.obj->setCollisionShape(next.second.shape.get());
    releaseShape(b);
    b.shape = &next;
  }

  void releaseShape(Body& b) {
    if (!b.shape) return;
    if (--b.shape->second.users == 0) shapes.erase(b.shape->first);
    b.shape = nullptr;
  }

  // A new object of the type the desc needs, in the old one's place (out of the world).
  void makeObject(Body& b) {
    btTransform t = placement(b);
    dropHeldPlacement(b);
    if (needsRigidBody(b.desc)) {
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.collisionShape());
      auto rb = std::make_unique<btRigidBody>(info);
      rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
      b.obj = std::move(rb);
    } else {
      b.obj = std::make_unique<btCollisionObject>();
      b.obj->setCollisionShape(b.collisionShape());
    }
    b.obj->setUserIndex(int(slotOf(b)));
    b.obj->setWorldTransform(t);
  }

  // Object type, flags, mass, activation and gravity for the current desc, out of the world.
  void applyKind(Body& b) {
    const Desc& d = b.desc;
    listDynamic(b, d.motion == Motion::Dynamic);
    if (gridOnly(d)) {
      if (b.obj) {
        // Where the library had it, to the last bit, until it is placed again.
        heldPlacements.insert_or_assign(slotOf(b), b.obj->getWorldTransform());
        b.heldPlacement = true;
        b.obj.reset();
      }
      return;
    }
    if (!b.obj || (b.rb() != nullptr) != needsRigidBody(d)) makeObject(b);
    btCollisionObject& o = *b.obj;
    int cf = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (d.isTrigger) cf |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (d.motion == Motion::Static) cf |= btCollisionObject::CF_STATIC_OBJECT;
    if (d.motion == Motion::Kinematic) cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (btRigidBody* rb = b.rb()) {
      if (d.motion == Motion::Dynamic) {
        applyMass(b);
      } else {
        // setMassProps marks a zero-mass body static; the flags set below say kinematic.
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setCcdMotionThreshold(0);
      }
      rb->setCollisionFlags(cf);
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
      rb->updateInertiaTensor();
      applyGravityFlag(b);
    } else {
      o.setCollisionFlags(cf);
    }
    // Kinematic bodies that fell asleep would stop following their targets; static ones
    // sleep, so that the step neither refreshes their bounds nor tests them against bodies
    // at rest.
    if (d.motion == Motion::Kinematic)
      o.forceActivationState(DISABLE_DEACTIVATION);
    else if (d.motion == Motion::Static)
      o.forceActivationState(ISLAND_SLEEPING);
    else {
      o.forceActivationState(ACTIVE_TAG);
      o.setDeactivationTime(0);
    }
    o.setUserIndex2(kindBits(d.isTrigger, d.motion));
    o.setUserIndex3(int(d.group));
  }

  // Mass and inertia of a dynamic body for its current shape, and continuous collision so
  // that small fast bodies (shells) do not pass through thin walls between two steps.
  void applyMass(Body& b) {
    btRigidBody* rb = b.rb();
    float mass = b.desc.mass > 0.f ? b.desc.mass : 1.f;
    btVector3 inertia;
    b.collisionShape()->calculateLocalInertia(mass, inertia);
    rb->setMassProps(mass, inertia);
    rb->updateInertiaTensor();
    float h = minHalfExtent(b.desc, b.dims);
    rb->setCcdMotionThreshold(h);
    rb->setCcdSweptSphereRadius(0.8f * h);
    applyFreeze(b);
  }

  void applyFreeze(Body& b) {
    btRigidBody* rb = b.rb();
    if (!rb) return;
    rb->setAngularFactor(b.desc.freezeRotation ? 0.f : 1.f);
    if (b.desc.freezeRotation) rb->setAngularVelocity(btVector3(0, 0, 0));
  }

  void applyGravityFlag(Body& b) {
    btRigidBody* rb = b.rb();
    if (!rb) return;
    if (b.desc.motion == Motion::Dynamic && b.desc.useGravity) {
      rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(btVector3(0, kGravity, 0));
    } else {
      rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(btVector3(0, 0, 0));
    }
  }

  void listDynamic(Body& b, bool on) {
    if (on == (b.dynamicIndex >= 0)) return;
    if (on) {
      // A body becomes dynamic where it was last placed.
      b.dynamicIndex = int(dynamicSlots.size());
      dynamicSlots.push_back(slotOf(b));
      dynamicPrev.push_back({b.pos, b.rot});
    } else {
      uint32_t last = dynamicSlots.back();
      dynamicSlots[size_t(b.dynamicIndex)] = last;
      dynamicPrev[size_t(b.dynamicIndex)] = dynamicPrev.back();
      bodies[last].dynamicIndex = b.dynamicIndex;
      dynamicSlots.pop_back();
      dynamicPrev.pop_back();
      b.dynamicIndex = -1;
    }
  }

  // Enabled bodies join the library's world before the next step or query, all at once.
  void addToWorld(Body& b) {
    BM_ASSERT(!b.inWorld, "a body already in the world");
    if (!b.queued) pending.push_back(slotOf(b));
    b.queued = true;
  }

  // The broadphase tree grows by insertion, and bodies inserted in spatial order, as a level
  // builds its rows of robots, grow it into a long chain: 5,000 robots took 50 us each to
  // insert. Inserted in a scrambled order, they take 5 us.
  void addPending() {
    if (pending.empty()) return;
    auto scrambled = [this](uint32_t s) { return bodies[s].serial * 0x9E3779B97F4A7C15ull; };
    std::sort(pending.begin(), pending.end(), [&](uint32_t x, uint32_t y) { return scrambled(x) < scrambled(y); });
    for (uint32_t s : pending) {
      Body& b = bodies[s];
      if (!b.live || !b.queued) continue;
      b.queued = false;
      insert(b);
    }
    if (pending.size() > 64) {
      // The world walks its objects in the order they were added, every step; in creation
      // order, that walk follows memory (a fifth of a step for a marching army).
      btCollisionObjectArray& all = world.getCollisionObjectArray();
      all.quickSort([this](const btCollisionObject* x, const btCollisionObject* y) {
        return bodies[size_t(x->getUserIndex())].serial < bodies[size_t(y->getUserIndex())].serial;
      });
      for (int i = 0; i < all.size(); ++i) all[i]->setWorldArrayIndex(i);
    }
    pending.clear();
  }

  void insert(Body& b) {
    if (btCollisionObject* o = b.obj.get()) {
      // No made-up velocity for a kinematic body from where it was before it was added.
      o->setInterpolationWorldTransform(o->getWorldTransform());
      // A dynamic trigger is there for its motion only: its pairs are the grid's.
      int group = int(1u << b.desc.layer), mask = b.desc.isTrigger ? 0 : int(layerMask[size_t(b.desc.layer)]);
      if (btRigidBody* rb = b.rb())
        world.addRigidBody(rb, group, mask);
      else
        world.addCollisionObject(o, group, mask);
      if (b.desc.motion != Motion::Static) staggerLeaf(b);
    }
    b.inWorld = true;
    gridInsert(b);
    wakeAround(b);
  }

  // A moving body's broadphase leaf is rebuilt when the body leaves it. Bodies that march
  // together would all rebuild in the same step, a spike of several milliseconds for an army;
  // starting each leaf a little larger, by an amount that differs from body to body, spreads
  // the rebuilds over the steps.
  void staggerLeaf(const Body& b) {
    btVector3 lo, hi;
    b.obj->getCollisionShape()->getAabb(b.obj->getWorldTransform(), lo, hi);
    // Up to one leaf's slack on each axis, by a fraction that the golden ratio spreads evenly
    // over bodies made one after another.
    float phase = float(std::fmod(double(b.serial) * 0.6180339887498949, 1.0));
    btVector3 grow = (btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin) + (hi - lo) * (0.5f * kLeafPrediction)) * phase;
    broadphase.setAabb(b.obj->getBroadphaseHandle(), lo - grow, hi + grow, &dispatcher);
  }

  void removeFromWorld(Body& b) {
    b.queued = false;
    if (!b.inWorld) return;
    wakeAround(b);
    if (b.obj) world.removeCollisionObject(b.obj.get());
    gridRemove(b);
    b.inWorld = false;
  }

  // Bodies at rest are not woken by the library when something they lean on changes, moves
  // or goes away, so every such change wakes the dynamic bodies around it.
  void wakeAround(const Body& b) {
    if (!b.inWorld || dynamicSlots.empty()) return;
    btVector3 lo, hi;
    b.collisionShape()->getAabb(placement(b), lo, hi);
    struct Wake : btBroadphaseAabbCallback {
      const btCollisionObject* self = nullptr;
      bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o != self && (o->getUserIndex2() & kDynamicBit)) o->activate(true);
        return true;
      }
    } wake;
    wake.self = b.obj.get();
    broadphase.aabbTest(lo, hi, wake);
  }

  // Takes the body out, lets `change` edit it and puts it back if it was in, so that the
  // broadphase decides its pairs again. Touching pairs are kept: a pair that still touches
  // afterwards does not begin again (unless it changed between trigger and solid).
  template <class F>
  void reinsert(Body& b, F&& change) {
    bool was = b.inWorld || b.queued;
    removeFromWorld(b);
    change(b);
    if (was) addToWorld(b);
  }

  // The touching pairs of a body that leaves the world are dropped before the next step.
  void forgetPairs(const Body& b) { forgotten.push_back(slotOf(b)); }

  void dropForgotten() {
    if (forgotten.empty()) return;
    std::sort(forgotten.begin(), forgotten.end());
    auto gone = [&](uint32_t s) { return std::binary_search(forgotten.begin(), forgotten.end(), s); };
    std::erase_if(touching, [&](uint64_t k) { return gone(keyLow(k)) || gone(keyHigh(k)); });
    forgotten.clear();
  }

  void markStale(Body& b) {
    if (b.boundsStale) return;
    b.boundsStale = true;
    stale.push_back(slotOf(b));
  }

  // Brings the broadphase bounds of moved bodies up to date for a query between steps.
  void refreshBounds() {
    for (uint32_t s : stale) {
      Body& b = bodies[s];
      if (b.live && b.inWorld && b.boundsStale && b.obj) world.updateSingleAabb(b.obj.get());
      b.boundsStale = false;
    }
    stale.clear();
    if (dynamicsMoved) {
      // A step refreshes bounds before it moves the bodies, so those of dynamic ones lag.
      for (uint32_t s : dynamicSlots) {
        Body& b = bodies[s];
        if (b.inWorld && b.obj->isActive()) world.updateSingleAabb(b.obj.get());
      }
      dynamicsMoved = false;
    }
  }

  // ---- the grid ----

  // Bounds of the body's shape as placed, padded by kBoundsPad.
  // q * v as glm computes it, operation for operation (so bit for bit), but inline: the
  // bounds of every moved robot need it, and the compiler keeps glm's out of line.
  [[gnu::always_inline]] static Vec3 rotated(const Quat& q, const Vec3& v) {
    const Vec3 u(q.x, q.y, q.z);
    const Vec3 uv = glm::cross(u, v);
    const Vec3 uuv = glm::cross(u, uv);
    return v + ((uv * q.w) + uuv) * 2.f;
  }

  void boundsOf(const Body& b, Vec3& lo, Vec3& hi) const {
    // The shape's axes from the quaternion itself for a grid-only body (its rounding differs
    // from the library's in the last bits, which the pad covers). A capsule, a robot of the
    // army, needs only its axis, the local y, and a sphere none: inline, boxes and bodies in
    // the library out of the way.
    if (!b.obj && !b.heldPlacement && b.desc.shape != Shape::Box) {
      const Vec3 c = b.pos + rotated(b.rot, b.offset);
      if (b.desc.shape == Shape::Sphere) {
        lo = c - Vec3(b.dims.radius) - Vec3(kBoundsPad);
        hi = c + Vec3(b.dims.radius) + Vec3(kBoundsPad);
        return;
      }
      const Quat& q = b.rot;
      const Vec3 axis(2.f * (q.x * q.y - q.w * q.z), 1.f - 2.f * (q.x * q.x + q.z * q.z),
                      2.f * (q.y * q.z + q.w * q.x));
      const Vec3 ext = glm::abs(axis) * b.dims.halfSeg + Vec3(b.dims.radius + kBoundsPad);
      lo = c - ext;
      hi = c + ext;
      return;
    }
    placedBoundsOf(b, lo, hi);
  }
  [[gnu::noinline]] void placedBoundsOf(const Body& b, Vec3& lo, Vec3& hi) const {
    // The shape's axes as the columns of m.
    glm::mat3 m;
    Vec3 c;
    if (!b.obj && !b.heldPlacement) {
      c = b.pos + b.rot * b.offset;
      m = glm::mat3_cast(b.rot);
    } else {
      const btTransform t = placement(b);
      const btMatrix3x3& bm = t.getBasis();
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[j][i] = bm[i][j];
      c = fromBt(t.getOrigin());
    }
    Vec3 ext(0.f);
    switch (b.desc.shape) {
      case Shape::Box:
        ext = glm::abs(m[0]) * b.dims.half.x + glm::abs(m[1]) * b.dims.half.y + glm::abs(m[2]) * b.dims.half.z;
        break;
      case Shape::Sphere:
        ext = Vec3(b.dims.radius);
        break;
      case Shape::Capsule:
        ext = glm::abs(m[1]) * b.dims.halfSeg + Vec3(b.dims.radius);
        break;
    }
    lo = c - ext - Vec3(kBoundsPad);
    hi = c + ext + Vec3(kBoundsPad);
  }

  void eraseFrom(std::vector<uint32_t>& list, uint32_t slot) {
    auto it = std::find(list.begin(), list.end(), slot);
    BM_ASSERT(it != list.end(), "a body missing from its grid cell");
    *it = list.back();
    list.pop_back();
  }

  void leaveCells(Body& b) {
    LayerGrid& g = grid[size_t(b.gridLayer)];
    const uint32_t slot = slotOf(b);
    if (b.large) {
      eraseFrom(g.large, slot);
      return;
    }
    for (int32_t x = b.cx0; x <= b.cx1; ++x)
      for (int32_t z = b.cz0; z <= b.cz1; ++z) eraseFrom(g.cells[cellKey(x, z)], slot);
  }

  // New bounds for a body in the grid; it changes cells only when its bounds cross a border.
  void gridUpdate(Body& b) {
    if (!b.inGrid) return;
    boundsOf(b, b.lo, b.hi);
    // Still within the cells it is filed in (perhaps one more than it needs now, which a
    // look-up's bounds test passes over): a marching robot, nearly every step.
    if (!b.large && b.lo.x >= float(b.cx0) * kCell && b.lo.z >= float(b.cz0) * kCell &&
        b.hi.x < float(b.cx1 + 1) * kCell && b.hi.z < float(b.cz1 + 1) * kCell)
      return;
    const int32_t x0 = cellOf(b.lo.x), z0 = cellOf(b.lo.z), x1 = cellOf(b.hi.x), z1 = cellOf(b.hi.z);
    const bool large = int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kMaxCells;
    if (large && b.large) return;
    if (!large && !b.large && x0 == b.cx0 && z0 == b.cz0 && x1 == b.cx1 && z1 == b.cz1) return;
    leaveCells(b);
    LayerGrid& g = grid[size_t(b.gridLayer)];
    const uint32_t slot = slotOf(b);
    b.large = large;
    b.cx0 = x0;
    b.cz0 = z0;
    b.cx1 = x1;
    b.cz1 = z1;
    if (large) {
      g.large.push_back(slot);
      return;
    }
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t z = z0; z <= z1; ++z) g.cells[cellKey(x, z)].push_back(slot);
  }

  void gridInsert(Body& b) {
    BM_ASSERT(!b.inGrid, "a body already in the grid");
    LayerGrid& g = grid[size_t(b.desc.layer)];
    b.inGrid = true;
    b.gridLayer = b.desc.layer;
    b.memberIndex = int(g.members.size());
    g.members.push_back(slotOf(b));
    g.triggers += b.desc.isTrigger ? 1 : 0;
    g.moving += b.desc.motion != Motion::Static ? 1 : 0;
    b.large = true;  // in no list yet: gridUpdate files it
    g.large.push_back(slotOf(b));
    gridUpdate(b);
  }

  void gridRemove(Body& b) {
    if (!b.inGrid) return;
    LayerGrid& g = grid[size_t(b.gridLayer)];
    leaveCells(b);
    uint32_t last = g.members.back();
    g.members[size_t(b.memberIndex)] = last;
    bodies[last].memberIndex = b.memberIndex;
    g.members.pop_back();
    g.triggers -= b.desc.isTrigger ? 1 : 0;
    g.moving -= b.desc.motion != Motion::Static ? 1 : 0;
    b.inGrid = false;
    b.large = false;
    b.memberIndex = -1;
  }

  // Calls f(slot) for every body of g whose bounds meet lo..hi, each once.
  template <class F>
  void visitGrid(const LayerGrid& g, const Vec3& lo, const Vec3& hi, F&& f) {
    for (uint32_t s : g.large)
      if (boundsMeet(lo, hi, bodies[s].lo, bodies[s].hi)) f(s);
    const size_t small = g.members.size() - g.large.size();
    if (small == 0) return;
    const int32_t x0 = cellOf(lo.x), z0 = cellOf(lo.z), x1 = cellOf(hi.x), z1 = cellOf(hi.z);
    if (int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) >= int64_t(small)) {
      // Fewer bodies than cells to look in: look at the bodies.
      for (uint32_t s : g.members) {
        const Body& b = bodies[s];
        if (!b.large && boundsMeet(lo, hi, b.lo, b.hi)) f(s);
      }
      return;
    }
    if (++visitStamp == 0) {  // wrapped: no body may look visited
      for (Body& b : bodies) b.visit = 0;
      visitStamp = 1;
    }
    const uint32_t stamp = visitStamp;
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t z = z0; z <= z1; ++z) {
        auto it = g.cells.find(cellKey(x, z));
        if (it == g.cells.end()) continue;
        for (uint32_t s : it->second) {
          Body& b = bodies[s];
          if (b.visit == stamp) continue;
          b.visit = stamp;
          if (boundsMeet(lo, hi, b.lo, b.hi)) f(s);
        }
      }
  }

  void findTriggerPairs();

  Vec3 kinematicVelocity(const Body& b) const {
    // Moves made before the last step, or since it: the speed of that move over one step.
    // (The step count is kept modulo 2^32: a body left alone for 2^32 steps, two years of
    // play, would show its last move again.)
    if (uint32_t(stepCount) - b.movedAtStep > 1u || lastDt <= 0.f) return Vec3(0.f);
    return (b.pos - b.movedFrom) / lastDt;
  }

  void setPose(Body& b, const Vec3& pos, const Quat& rot, const Vec3& scale);
  void collectTouching();
  void step(float dt);
  void overlapSphere(const Vec3& c, float r, uint32_t mask, std::vector<uint64_t>& out);
  PlacedShape placed(const Body& b) const;

  std::array<uint32_t, kLayerCount> layerMask{};
  PairFilter filter;
  btDefaultCollisionConfiguration config{smallPools()};
  btCollisionDispatcher dispatcher;  // solid pairs only: a trigger in the library has no pairs
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  // Shapes by kind and size, bit for bit (a kind's unused sizes stay at their defaults); before
  // the bodies, which use them.
  std::map<ShapeKey, SharedShape> shapes;
  std::vector<Body> bodies;
  std::array<LayerGrid, kLayerCount> grid;
  uint32_t visitStamp = 0;
  std::unordered_map<uint32_t, btTransform> heldPlacements;  // by slot, see Body::heldPlacement
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> pending;  // slots of queued bodies (some may have left the queue)
  std::vector<uint32_t> dynamicSlots;
  struct Pose {
    Vec3 pos;
    Quat rot;
  };
  std::vector<Pose> dynamicPrev;  // dynamic bodies' poses before the last step, as dynamicSlots
  uint64_t nextSerial = 1;
  size_t liveCount = 0;
  uint64_t stepCount = 0;
  float lastDt = 0.f;

  std::vector<uint64_t> touching;  // sorted keys of the pairs touching after the last step
  std::vector<uint64_t> scratch;
  std::vector<uint32_t> forgotten;  // slots whose pairs are dropped before the next step
  std::vector<uint32_t> stale;      // slots whose broadphase bounds lag their placement
  bool dynamicsMoved = false;

  struct Begin {
    uint64_t serialA, serialB;
    bool trigger;
    Contact c;
  };
  std::vector<Begin> begins;
  std::vector<Contact> triggerEntries, collisionBegins;
  struct Candidate {
    uint64_t serial;
    uint64_t user;
  };
  std::vector<Candidate> candidates;
};

void PhysicsWorld::Impl::setPose(Body& b, const Vec3& pos, const Quat& rot, const Vec3& scale) {
  Quat q = glm::normalize(rot);
  bool rescaled = scale != b.scale;
  if (b.desc.motion == Motion::Dynamic) {
    // A teleport: the body keeps its velocity and starts its interpolation afresh.
    b.pos = pos;
    b.rot = q;
    dynamicPrev[size_t(b.dynamicIndex)] = {pos, q};
    if (rescaled) {
      b.scale = scale;
      buildShape(b);
      applyMass(b);
    }
    b.rb()->setCenterOfMassTransform(centreTransform(b, pos, q));
    b.obj->activate(true);
    markStale(b);
    gridUpdate(b);
    return;
  }
  if (pos == b.pos && q == b.rot && !rescaled) return;
  if (b.desc.motion == Motion::Kinematic && b.movedAtStep != uint32_t(stepCount)) {
    b.movedFrom = b.pos;
    b.movedAtStep = uint32_t(stepCount);
  }
  if (b.desc.motion == Motion::Static) wakeAround(b);
  b.pos = pos;
  b.rot = q;
  if (rescaled) {
    b.scale = scale;
    // Same shape type: a pair's collision algorithm reads the shape afresh every step, so
    // the shape can be swapped without rebuilding the body's pairs.
    buildShape(b);
  }
  if (b.obj)
    b.obj->setWorldTransform(centreTransform(b, pos, q));
  else
    dropHeldPlacement(b);  // its placement is made from pos and rot from now on
  gridUpdate(b);
  if (b.desc.motion == Motion::Static) {
    // Static bodies sleep, so the step would not refresh their bounds.
    if (b.inWorld) {
      if (b.obj) world.updateSingleAabb(b.obj.get());
      wakeAround(b);
    }
  } else if (b.obj) {
    markStale(b);
  }
}

PlacedShape PhysicsWorld::Impl::placed(const Body& b) const {
  const btTransform t = placement(b);
  Vec3 c = fromBt(t.getOrigin());
  Quat q = fromBt(t.getRotation());
  switch (b.desc.shape) {
    case Shape::Box:
      return PlacedShape::makeBox(c, q, b.dims.half);
    case Shape::Sphere:
      return PlacedShape::sphere(c, b.dims.radius);
    case Shape::Capsule:
      return PlacedShape::capsule(c, q, b.dims.radius, b.dims.halfSeg);
  }
  return PlacedShape::sphere(c, b.dims.radius);
}

// Trigger pairs: for every two layers that interact, the bodies of the smaller one look for
// those of the other in the grid, and each pair that could notify is tested exactly. A pair of
// two bodies at rest (a static trigger and a dynamic body asleep in it) has not moved: it
// stays as it was.
void PhysicsWorld::Impl::findTriggerPairs() {
  for (int la = 0; la < kLayerCount; ++la) {
    const LayerGrid& ga = grid[size_t(la)];
    if (ga.members.empty()) continue;
    for (int lb = la; lb < kLayerCount; ++lb) {
      const LayerGrid& gb = grid[size_t(lb)];
      if (!(layerMask[size_t(la)] >> lb & 1u) || gb.members.empty()) continue;
      if (ga.triggers + gb.triggers == 0 || ga.moving + gb.moving == 0) continue;
      const bool aLooks = ga.members.size() <= gb.members.size();
      const LayerGrid& from = aLooks ? ga : gb;
      const LayerGrid& into = aLooks ? gb : ga;
      for (uint32_t s0 : from.members) {
        const Body& x = bodies[s0];
        const int kx = kindBits(x.desc.isTrigger, x.desc.motion);
        visitGrid(into, x.lo, x.hi, [&](uint32_t s1) {
          if (la == lb && s1 <= s0) return;  // each pair of one layer once
          const Body& y = bodies[s1];
          if (x.desc.group != 0 && x.desc.group == y.desc.group) return;
          const int ky = kindBits(y.desc.isTrigger, y.desc.motion);
          if (!((kx | ky) & kTriggerBit) || !pairWanted(kx, ky)) return;
          const uint64_t key = pairKey(s0, s1, true);
          const bool was = std::binary_search(touching.begin(), touching.end(), key);
          bool now = was;
          if (x.awake() || y.awake()) now = shapesTouch(placed(x), placed(y), was ? kTouchKeep : kTouchBegin);
          if (now) scratch.push_back(key);
        });
      }
    }
  }
}

void PhysicsWorld::Impl::collectTouching() {
  scratch.clear();
  findTriggerPairs();
  // Solid pairs: the library's manifolds. Most hold no point; a pair begins to touch at a
  // point of zero distance or less, and once touching stays so while its manifold keeps any
  // point (within the library's breaking distance), so that resting contacts hovering around
  // zero do not begin again and again.
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    int k0 = o0->getUserIndex2(), k1 = o1->getUserIndex2();
    if (((k0 | k1) & kTriggerBit) || !pairWanted(k0, k1)) continue;
    uint64_t key = pairKey(uint32_t(o0->getUserIndex()), uint32_t(o1->getUserIndex()), false);
    btScalar closest = m->getContactPoint(0).getDistance();
    for (int p = 1; p < points; ++p) closest = std::min(closest, m->getContactPoint(p).getDistance());
    if (closest <= 0 || std::binary_search(touching.begin(), touching.end(), key)) scratch.push_back(key);
  }
  std::sort(scratch.begin(), scratch.end());
  scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());

  begins.clear();
  size_t j = 0;
  for (uint64_t key : scratch) {
    while (j < touching.size() && touching[j] < key) ++j;
    if (j < touching.size() && touching[j] == key) continue;
    const Body* x = &bodies[keyLow(key)];
    const Body* y = &bodies[keyHigh(key)];
    if (y->serial < x->serial) std::swap(x, y);
    begins.push_back({x->serial, y->serial, keyTrigger(key), {x->desc.user, y->desc.user}});
  }
  touching.swap(scratch);

  // In creation order of the bodies, whatever order the library found the pairs in.
  std::sort(begins.begin(), begins.end(), [](const Begin& p, const Begin& q) {
    return p.serialA != q.serialA ? p.serialA < q.serialA : p.serialB < q.serialB;
  });
  for (const Begin& e : begins) (e.trigger ? triggerEntries : collisionBegins).push_back(e.c);
}

void PhysicsWorld::Impl::step(float dt) {
  triggerEntries.clear();
  collisionBegins.clear();
  addPending();
  dropForgotten();
  // The step refreshes the bounds of every awake body, which all moved ones are.
  for (uint32_t s : stale) bodies[s].boundsStale = false;
  stale.clear();
  for (size_t i = 0; i < dynamicSlots.size(); ++i) {
    const Body& b = bodies[dynamicSlots[i]];
    if (b.desc.interpolate) objectPose(b, dynamicPrev[i].pos, dynamicPrev[i].rot);
  }
  world.stepSimulation(dt, 0, dt);
  ++stepCount;
  lastDt = dt;
  dynamicsMoved = !dynamicSlots.empty();
  for (uint32_t s : dynamicSlots) gridUpdate(bodies[s]);
  collectTouching();
}

void PhysicsWorld::Impl::overlapSphere(const Vec3& c, float r, uint32_t mask, std::vector<uint64_t>& out) {
  out.clear();
  if (!(r >= 0.f) || mask == 0) return;
  addPending();
  refreshBounds();
  const PlacedShape ball = PlacedShape::sphere(c, r);
  const Vec3 lo = c - Vec3(r), hi = c + Vec3(r);
  candidates.clear();
  for (int l = 0; l < kLayerCount; ++l) {
    if (!(mask >> l & 1u)) continue;
    visitGrid(grid[size_t(l)], lo, hi, [&](uint32_t s) {
      const Body& b = bodies[s];
      if (shapesTouch(ball, placed(b), 0.f)) candidates.push_back({b.serial, b.desc.user});
    });
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.serial < b.serial; });
  out.reserve(candidates.size());
  for (const Candidate& k : candidates) out.push_back(k.user);
}

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const std::array<uint32_t, kLayerCount>& layerCollisionMask)
    : impl_(std::make_unique<Impl>(layerCollisionMask)) {}

PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::create(const BodyDesc& desc, const Vec3& pos, const Quat& rot, const Vec3& scale) {
  BM_ASSERT(desc.layer >= 0 && desc.layer < kLayerCount, "a body on a layer outside the table");
  Impl& w = *impl_;
  uint32_t slot;
  if (!w.freeSlots.empty()) {
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    BM_ASSERT(w.bodies.size() < kIndexMask, "too many bodies");
    slot = uint32_t(w.bodies.size());
    w.bodies.emplace_back();
  }
  Impl::Body& b = w.bodies[slot];
  b.live = true;
  b.serial = w.nextSerial++;
  b.desc = Impl::keep(desc);
  b.pos = b.movedFrom = pos;
  b.rot = glm::normalize(rot);
  b.movedAtStep = 0;
  b.scale = scale;
  b.obj.reset();
  w.buildShape(b);
  w.applyKind(b);
  if (b.desc.enabled) w.addToWorld(b);
  ++w.liveCount;
  return (b.generation << kIndexBits) | slot;
}

void PhysicsWorld::destroy(BodyId id) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b) return;
  w.removeFromWorld(*b);
  w.forgetPairs(*b);
  w.listDynamic(*b, false);
  b->obj.reset();
  w.dropHeldPlacement(*b);
  w.releaseShape(*b);
  b->live = false;
  b->boundsStale = false;
  b->generation = b->generation == kMaxGeneration ? 1 : b->generation + 1;
  w.freeSlots.push_back(w.slotOf(*b));
  --w.liveCount;
}

bool PhysicsWorld::valid(BodyId id) const { return impl_->get(id) != nullptr; }

void PhysicsWorld::setPose(BodyId id, const Vec3& pos, const Quat& rot, const Vec3& scale) {
  if (Impl::Body* b = impl_->get(id)) impl_->setPose(*b, pos, rot, scale);
}

void PhysicsWorld::pose(BodyId id, Vec3& pos, Quat& rot) const {
  if (const Impl::Body* b = impl_->get(id)) impl_->objectPose(*b, pos, rot);
}

void PhysicsWorld::interpolatedPose(BodyId id, float alpha, Vec3& pos, Quat& rot) const {
  const Impl::Body* b = impl_->get(id);
  if (!b) return;
  impl_->objectPose(*b, pos, rot);
  if (b->desc.interpolate && b->desc.motion == Motion::Dynamic) {
    const Impl::Pose& prev = impl_->dynamicPrev[size_t(b->dynamicIndex)];
    float t = clamp01(alpha);
    pos = prev.pos + (pos - prev.pos) * t;
    rot = slerp(prev.rot, rot, t);
  }
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b || b->desc.enabled == enabled) return;
  b->desc.enabled = enabled;
  if (enabled) {
    if (b->desc.motion == Motion::Dynamic) b->obj->activate(true);
    w.addToWorld(*b);
  } else {
    w.removeFromWorld(*b);
    w.forgetPairs(*b);
  }
}

void PhysicsWorld::setTrigger(BodyId id, bool isTrigger) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b || b->desc.isTrigger == isTrigger) return;
  Vec3 v = velocity(id);
  w.reinsert(*b, [&](Impl::Body& x) {
    x.desc.isTrigger = isTrigger;
    w.applyKind(x);
  });
  // A dynamic body keeps moving as it was.
  if (btRigidBody* rb = b->rb(); rb && b->desc.motion == Motion::Dynamic) rb->setLinearVelocity(toBt(v));
}

void PhysicsWorld::setLayer(BodyId id, int layer) {
  BM_ASSERT(layer >= 0 && layer < kLayerCount, "a body on a layer outside the table");
  Impl::Body* b = impl_->get(id);
  layer = std::clamp(layer, 0, kLayerCount - 1);
  if (!b || b->desc.layer == layer) return;
  impl_->reinsert(*b, [&](Impl::Body& x) { x.desc.layer = layer; });
}

void PhysicsWorld::setMotion(BodyId id, Motion motion) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b || b->desc.motion == motion) return;
  // The pose the body had is where it goes on from.
  w.objectPose(*b, b->pos, b->rot);
  b->movedFrom = b->pos;
  w.reinsert(*b, [&](Impl::Body& x) {
    x.desc.motion = motion;
    w.applyKind(x);
  });
}

void PhysicsWorld::setGravity(BodyId id, bool useGravity) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.useGravity == useGravity) return;
  b->desc.useGravity = useGravity;
  impl_->applyGravityFlag(*b);
  if (b->desc.motion == Motion::Dynamic) b->obj->activate(true);
}

void PhysicsWorld::setFreezeRotation(BodyId id, bool freeze) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.freezeRotation == freeze) return;
  b->desc.freezeRotation = freeze;
  impl_->applyFreeze(*b);
}

void PhysicsWorld::setInterpolate(BodyId id, bool interpolate) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.interpolate == interpolate) return;
  b->desc.interpolate = interpolate;
  if (b->dynamicIndex >= 0) {
    Impl::Pose& prev = impl_->dynamicPrev[size_t(b->dynamicIndex)];
    impl_->objectPose(*b, prev.pos, prev.rot);
  }
}

void PhysicsWorld::setShape(BodyId id, const BodyDesc& desc) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b) return;
  Vec3 pos;
  Quat rot;
  w.objectPose(*b, pos, rot);
  w.reinsert(*b, [&](Impl::Body& x) {
    x.desc.shape = desc.shape;
    x.desc.center = desc.center;
    x.desc.size = Impl::shapeSizes(desc);
    w.buildShape(x);
    if (x.desc.motion == Motion::Dynamic) {
      w.applyMass(x);
      x.rb()->setCenterOfMassTransform(w.centreTransform(x, pos, rot));
    } else {
      w.place(x, w.centreTransform(x, pos, rot));
    }
  });
}

void PhysicsWorld::setGroup(BodyId id, uint32_t group) {
  Impl& w = *impl_;
  Impl::Body* b = w.get(id);
  if (!b || b->desc.group == group) return;
  w.reinsert(*b, [&](Impl::Body& x) {
    x.desc.group = group;
    if (x.obj) x.obj->setUserIndex3(int(group));
  });
}

bool PhysicsWorld::update(BodyId id, const BodyDesc& desc) {
  const Impl::Body* b = impl_->get(id);
  if (!b) return false;
  const Impl::Desc& had = b->desc;
  const bool moved = desc.motion != had.motion;
  if (moved) setMotion(id, desc.motion);
  if (desc.useGravity != had.useGravity) setGravity(id, desc.useGravity);
  if (desc.interpolate != had.interpolate) setInterpolate(id, desc.interpolate);
  if (desc.freezeRotation != had.freezeRotation) setFreezeRotation(id, desc.freezeRotation);
  if (desc.group != had.group) setGroup(id, desc.group);
  if (desc.isTrigger != had.isTrigger) setTrigger(id, desc.isTrigger);
  if (desc.layer != had.layer) setLayer(id, desc.layer);
  if (desc.shape != had.shape || desc.center != had.center || Impl::shapeSizes(desc) != had.size) setShape(id, desc);
  return moved;
}

bool PhysicsWorld::enabled(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && b->desc.enabled;
}
bool PhysicsWorld::isTrigger(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && b->desc.isTrigger;
}
int PhysicsWorld::layer(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->desc.layer : 0;
}
Motion PhysicsWorld::motion(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->desc.motion : Motion::Static;
}
uint64_t PhysicsWorld::user(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->desc.user : 0;
}
uint32_t PhysicsWorld::group(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->desc.group : 0;
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  if (!b) return Vec3(0.f);
  switch (b->desc.motion) {
    case Motion::Static:
      return Vec3(0.f);
    case Motion::Kinematic:
      return impl_->kinematicVelocity(*b);
    case Motion::Dynamic:
      return fromBt(b->rb()->getLinearVelocity());
  }
  return Vec3(0.f);
}

void PhysicsWorld::setVelocity(BodyId id, const Vec3& v) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.motion != Motion::Dynamic) return;
  b->rb()->setLinearVelocity(toBt(v));
  b->obj->activate(true);
}

Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  if (!b || b->desc.motion != Motion::Dynamic) return Vec3(0.f);
  return fromBt(b->rb()->getAngularVelocity());
}

void PhysicsWorld::setAngularVelocity(BodyId id, const Vec3& w) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.motion != Motion::Dynamic || b->desc.freezeRotation) return;
  b->rb()->setAngularVelocity(toBt(w));
  b->obj->activate(true);
}

void PhysicsWorld::addForce(BodyId id, const Vec3& v, ForceMode mode, Space space) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->desc.motion != Motion::Dynamic) return;
  btRigidBody& rb = *b->rb();
  btVector3 f = toBt(v);
  if (space == Space::Local) f = quatRotate(rb.getWorldTransform().getRotation(), f);
  switch (mode) {
    case ForceMode::Force:
      rb.applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      rb.applyCentralForce(f / rb.getInvMass());
      break;
    case ForceMode::Impulse:
      rb.applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + f);
      break;
  }
  rb.activate(true);
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }

const std::vector<Contact>& PhysicsWorld::triggerEntries() const { return impl_->triggerEntries; }
const std::vector<Contact>& PhysicsWorld::collisionBegins() const { return impl_->collisionBegins; }

void PhysicsWorld::overlapSphere(const Vec3& c, float r, uint32_t layerMask, std::vector<uint64_t>& out) const {
  impl_->overlapSphere(c, r, layerMask, out);
}

size_t PhysicsWorld::bodyCount() const { return impl_->liveCount; }

}  // namespace bm::phys
