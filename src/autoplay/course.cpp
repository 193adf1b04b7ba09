/*
 * Places a level's gate walls, hazards and stray robots on the army's track and tells which of
 * them still count. read() walks the scene and stores each place once; the state queries then test
 * the live objects behind the stored handles, so places stay as read while open, armed and waiting
 * are current. shells() stores nothing and searches afresh on each call. read() must come first,
 * and openWalls() and leftOpenGates() return pointers into walls_, which the next read()
 * invalidates.
 */
#include "autoplay/course.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "army/player_robot.h"
#include "enemies/mine.h"
#include "enemies/tank.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

namespace {
// The pull on a falling shell, world units per second squared (the physics world's).
constexpr float kShellGravity = 9.81f;
}  // namespace

// The distance is that of the nearest sample itself, so it moves in steps of the sample spacing;
// the sideways part uses the exact point, measured along the path's right vector there. Without a
// track of at least two samples both stay 0.
void Course::project(const Vec3& world, float& along, float& side) const {
  along = 0.f;
  side = 0.f;
  if (!track_) return;
  const PathData& path = track_->path();
  if (path.samples().size() < 2) return;
  const size_t best = path.nearestSample(world);
  along = path.distanceOfSample(best);
  const Quat turn = path.rotationAtDistance(along, EndOfPath::Stop);
  side = glm::dot(world - path.samples()[best], turn * kRight);
}

TrackBox Course::footprint(const Collider& c) const {
  // The collider's outline on the ground (its local x-z rectangle, or the square round its
  // radius), each corner taken to the track.
  Vec3 half{0.f};
  // Any other collider type keeps half at zero, so its box shrinks to its centre point.
  if (auto* box = dynamic_cast<const BoxCollider*>(&c))
    half = box->size * 0.5f;
  else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c))
    half = Vec3(capsule->radius);
  else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
    half = Vec3(sphere->radius);
  // Starts inside out so that the first corner sets all four bounds.
  TrackBox out{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
               std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
  const SceneObject* o = c.object();
  for (float sx : {-1.f, 1.f})
    for (float sz : {-1.f, 1.f}) {
      float along = 0.f, side = 0.f;
      project(o->transformPoint(c.center + Vec3(sx * half.x, 0.f, sz * half.z)), along, side);
      out.along0 = std::min(out.along0, along);
      out.along1 = std::max(out.along1, along);
      out.side0 = std::min(out.side0, side);
      out.side1 = std::max(out.side1, side);
    }
  return out;
}

void Course::read(PlayerRobot& army) {
  army_ = &army;
  track_ = army.trackPath;
  walls_.clear();
  hazards_.clear();
  strays_.clear();
  if (!track_) return;
  army.object()->engine().forEachObject([&](SceneObject& o) {
    if (o.isPrototype()) return;
    if (o.getComponent<WallParent>()) {
      WallInfo wall;
      for (SceneObject* child : o.children()) {
        auto* gate = child->getComponent<IncreaserDecreaser>();
        auto* trigger = child->getComponent<Collider>();
        if (gate && trigger) wall.gates.push_back({gate, trigger, footprint(*trigger)});
      }
      if (wall.gates.empty()) return;
      // side0 + side1 is twice the gate's middle and sorts the same way: a gate from -4 to -1
      // gives -5 and goes before one from 1 to 4, which gives 5.
      std::sort(wall.gates.begin(), wall.gates.end(), [](const GateInfo& a, const GateInfo& b) {
        return a.box.side0 + a.box.side1 < b.box.side0 + b.box.side1;
      });
      wall.along = wall.gates.front().box.along0;
      for (const GateInfo& g : wall.gates) wall.along = std::min(wall.along, g.box.along0);
      walls_.push_back(std::move(wall));
      return;
    }
    if (o.compareTag("Obstacle") || o.getComponent<Mine>()) {
      // Each collider becomes a hazard of its own, stored whether or not it is enabled now,
      // because isArmed() decides that later.
      for (const auto& c : o.components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) hazards_.push_back({&o, collider, footprint(*collider)});
      return;
    }
    if (o.compareTag("CollectableRobot"))
      if (auto* stray = o.getComponent<SingleRobotController>()) {
        StrayInfo s{stray};
        project(o.position(), s.along, s.side);
        strays_.push_back(s);
      }
  });
  // makePlan() takes its near walls in this order and counts the walls before a point by stopping
  // at the first one beyond it, so the list must be sorted.
  std::stable_sort(walls_.begin(), walls_.end(),
                   [](const WallInfo& a, const WallInfo& b) { return a.along < b.along; });
}

std::vector<ShellInfo> Course::shells() const {
  std::vector<ShellInfo> out;
  const PlayerRobot* army = army_;
  if (!army || !track_) return out;
  // A shell falls freely once launched: where it meets the ground follows from its position
  // and velocity (ground at the track's height, less nothing for the shell's own size).
  for (SceneObject* o : army->object()->engine().roots()) {
    if (o->isPrototype() || !o->activeInHierarchy()) continue;
    auto* shell = o->getComponent<TankBullet>();
    auto* collider = o->getComponent<Collider>();
    auto* body = o->getComponent<Rigidbody>();
    if (!shell || !collider || !collider->enabled() || !body) continue;
    const Vec3 p = o->position();
    const Vec3 v = body->velocity();
    if (glm::dot(v, v) <= 0.f) continue;  // not launched yet: its push comes with the next step
    float along = 0.f, side = 0.f;
    project(p, along, side);
    const float ground = track_->GetPointAtDistance(along, EndOfPath::Stop).y;
    // p.y + v.y t - g t^2 / 2 = ground, the later root.
    const float a = 0.5f * kShellGravity, b = v.y, c = ground - p.y;
    const float disc = b * b - 4.f * a * c;
    if (disc < 0.f) continue;
    // A shell 5 above the ground with v.y = 0 gives c = -5, disc = 98.1 and t = 9.9 / 9.81, about
    // 1.01 s.
    const float t = (b + std::sqrt(disc)) / (2.f * a);
    // Both roots are negative for a shell already below the ground and falling.
    if (t < 0.f) continue;
    ShellInfo s{0.f, 0.f, t, shell->radius};
    project(p + Vec3(v.x, 0.f, v.z) * t, s.along, s.side);
    out.push_back(s);
  }
  return out;
}

bool Course::isFor(const PlayerRobot& army) const { return army_.get() == &army; }

bool Course::isOpen(const GateInfo& g) {
  const Collider* c = g.trigger;
  return c && c->enabled() && g.gate && g.trigger->object()->activeInHierarchy();
}

// One closed gate drops the whole wall, which is how Autopilot::steer() tells that a planned wall
// has been passed.
std::vector<const WallInfo*> Course::openWalls() const {
  std::vector<const WallInfo*> out;
  for (const WallInfo& w : walls_)
    if (std::all_of(w.gates.begin(), w.gates.end(), isOpen)) out.push_back(&w);
  return out;
}

// A wall with one of its two gates closed yields the other; one with every gate closed yields
// nothing.
std::vector<const GateInfo*> Course::leftOpenGates() const {
  std::vector<const GateInfo*> out;
  for (const WallInfo& w : walls_)
    if (!std::all_of(w.gates.begin(), w.gates.end(), isOpen))
      for (const GateInfo& g : w.gates)
        if (isOpen(g)) out.push_back(&g);
  return out;
}

bool Course::isArmed(const HazardInfo& h) {
  const Collider* c = h.collider;
  const SceneObject* o = h.object;
  return c && o && c->enabled() && o->activeInHierarchy();
}

bool Course::isWaiting(const StrayInfo& s) {
  const SingleRobotController* r = s.robot;
  return r && !r->isAddedToArmy && !r->isDead && r->object()->activeInHierarchy();
}

}  // namespace bm
