#include "army/level_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "army/player_robot.h"
#include "enemies/mine.h"
#include "enemies/obstacles.h"
#include "enemies/soldier.h"
#include "enemies/tank.h"
#include "gates/increaser_decreaser.h"
#include "gates/wall_parent.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/physics/physics.h"
#include "platform/track.h"

namespace bm {

namespace {

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  return text;
}

/// Where a point lies against the track: how far along it, how far off its middle, and whether
/// it lies before its start or past its end.
struct TrackSpot {
  float along = 0.f;  // distance along the track of the nearest point of it
  float off = 0.f;    // sideways distance from the track's middle, on the ground
  int end = 0;        // -1: before the start, +1: past the end, 0: beside the track
};

float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TrackSpot locate(const PathData& path, const Vec3& p) {
  const std::vector<Vec3>& s = path.samples();
  TrackSpot spot;
  if (s.size() < 2) return spot;
  const size_t nearest = path.nearestSample(p);
  spot.along = path.distanceOfSample(nearest);
  spot.off = groundDistance(s[nearest], p);
  if (path.closed()) return spot;
  // Past an end the nearest sample is the end itself: the point's distance beyond it along the
  // track's heading there says how far, and only the sideways part counts as off the road.
  auto beyond = [&](float d, EndOfPath rule) {
    Vec3 dir = path.directionAtDistance(d, rule);
    Vec3 delta = p - path.pointAtDistance(d, rule);
    float ahead = delta.x * dir.x + delta.z * dir.z;
    float side = std::abs(delta.x * dir.z - delta.z * dir.x);
    return std::pair{ahead, side};
  };
  constexpr float kEndSlack = 0.05f;
  if (nearest + 1 == s.size()) {
    auto [ahead, side] = beyond(path.length(), EndOfPath::Stop);
    if (ahead > kEndSlack) spot = {path.length() + ahead, side, 1};
  } else if (nearest == 0) {
    auto [ahead, side] = beyond(0.f, EndOfPath::Stop);
    if (ahead < -kEndSlack) spot = {ahead, side, -1};
  }
  return spot;
}

/// Everything the rules look at, and the problems they find.
struct Check {
  Engine& engine;
  const LevelCheckSettings& settings;
  PlayerRobot* army = nullptr;
  TrackPath* track = nullptr;
  std::map<const SceneObject*, std::string> places;  // the level file's objects, by pointer
  std::vector<Error> problems;

  /// The JSON pointer of the level file's object that made `o` (itself, or the template object
  /// it is part of).
  std::string placeOf(const SceneObject* o) const {
    for (; o; o = o->parent())
      if (auto it = places.find(o); it != places.end()) return it->second;
    return "";
  }
  void report(const SceneObject& o, const char* what, const std::string& reason) {
    problems.push_back({engine.levelFile(), placeOf(&o), std::string(what) + " on \"" + o.path() + "\": " + reason});
  }
  void reportLevel(const std::string& reason) { problems.push_back({engine.levelFile(), "", reason}); }

  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> found;
    engine.forEachObject([&](SceneObject& o) {
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
    });
    return found;
  }

  /// The army's half width in a full row: what it reaches beyond its middle.
  float armyHalfWidth() const {
    const float spacing = army ? army->distBTWRobotsInRow : 0.6f;
    return spacing * static_cast<float>(PlayerRobot::kRowSlots - 1) / 2.f;
  }
};

// Maps the level file's objects onto the scene: the top-level objects are the first of the
// scene's roots, in file order (what their creation calls made comes after them), and an
// object's own `children` come after the children its template gave it.
void mapPlaces(Check& c, const json& level) {
  const json* objects = level.is_object() && level.contains("objects") ? &level["objects"] : nullptr;
  const std::vector<SceneObject*>& roots = c.engine.roots();
  if (!objects || !objects->is_array() || objects->size() > roots.size()) return;
  std::function<void(const json&, SceneObject*, const std::string&)> walk = [&](const json& j, SceneObject* o,
                                                                                const std::string& pointer) {
    if (j.contains("name") && j["name"].is_string() && j["name"].get<std::string>() != o->name())
      return;  // lost the thread
    c.places[o] = pointer;
    if (!j.contains("children") || !j["children"].is_array()) return;
    const json& kids = j["children"];
    const int first = o->childCount() - static_cast<int>(kids.size());
    if (first < 0) return;
    for (size_t k = 0; k < kids.size(); ++k)
      walk(kids[k], o->child(first + static_cast<int>(k)), pointer + "/children/" + std::to_string(k));
  };
  for (size_t i = 0; i < objects->size(); ++i) walk((*objects)[i], roots[i], "/objects/" + std::to_string(i));
}

// ---- the rules -------------------------------------------------------------------------------

/// References the loader lets a level leave empty that the game cannot play without.
void requiredReferences(Check& c) {
  struct Needed {
    const char* type;
    const char* field;
    const char* why;
  };
  static const Needed kNeeded[] = {
      {PlayerRobot::kTypeName, "trackPath", "the army has no track to run along"},
      {PlayerRobot::kTypeName, "singleRobot", "the army has no robot template to build its rows from"},
      {IncreaserDecreaser::kTypeName, "text", "the gate shows no sign and value"},
      {IncreaserDecreaser::kTypeName, "sprite", "the gate shows no icon"},
      {Tank::kTypeName, "bullet", "the tank has no shell template to fire"},
  };
  c.engine.forEachObject([&](SceneObject& o) {
    for (auto& comp : o.components())
      for (const Needed& n : kNeeded) {
        if (comp->typeName() != n.type) continue;
        for (auto& f : comp->type().fields)
          if (f.name == n.field && f.empty(*comp)) c.report(o, n.type, std::string(n.field) + " is empty: " + n.why);
      }
  });
}

/// Every wall holds two gates, each the other's `other`; every gate stands in a wall.
void gatePairs(Check& c) {
  for (WallParent* wall : c.all<WallParent>()) {
    SceneObject& w = *wall->object();
    std::vector<IncreaserDecreaser*> gates;
    for (SceneObject* ch : w.children())
      if (auto* g = ch->getComponent<IncreaserDecreaser>()) gates.push_back(g);
    if (gates.size() != 2) {
      c.report(w, WallParent::kTypeName,
               "a wall needs exactly 2 gates (IncreaserDecreaser children), it has " + std::to_string(gates.size()));
      continue;
    }
    for (size_t i = 0; i < 2; ++i) {
      SceneObject& gate = *gates[i]->object();
      SceneObject& neighbour = *gates[1 - i]->object();
      if (!gate.compareTag("Wall"))
        c.report(gate, IncreaserDecreaser::kTypeName, "a gate needs the tag \"Wall\", it has \"" + gate.tag() + "\"");
      if (!gate.getComponent<Collider>())
        c.report(gate, IncreaserDecreaser::kTypeName, "a gate needs a collider for the army to meet it");
      Collider* other = gates[i]->other;
      if (gates[i]->isTargetRobots && other && other != neighbour.getComponent<Collider>())
        c.report(gate, IncreaserDecreaser::kTypeName,
                 "other is the collider of \"" + other->object()->path() + "\", not of the other gate of its wall (\"" +
                     neighbour.path() + "\"): passing this gate would leave that one open");
    }
  }
  for (IncreaserDecreaser* g : c.all<IncreaserDecreaser>()) {
    SceneObject* parent = g->object()->parent();
    if (!parent || !parent->getComponent<WallParent>())
      c.report(*g->object(), IncreaserDecreaser::kTypeName,
               "a gate must be a child of a wall (an object with a WallParent)");
  }
}

/// A gate's number does what its sign says.
void gateValues(Check& c) {
  using Op = IncreaserDecreaser::Operations;
  for (IncreaserDecreaser* g : c.all<IncreaserDecreaser>()) {
    SceneObject& o = *g->object();
    const std::string value = std::to_string(g->value);
    if (g->operation == Op::multiplication && g->value < 1)
      c.report(o, IncreaserDecreaser::kTypeName, "a multiplication gate needs a value of at least 1, got " + value);
    if ((g->operation == Op::addition || g->operation == Op::subtraction) && g->value < 0)
      c.report(o, IncreaserDecreaser::kTypeName,
               "an " + g->GetOperation() + " gate needs a value that is not negative, got " + value +
                   " (the sign comes from the operation)");
    if (!g->isTargetRobots) {
      const bool increasing = g->isIncreasing();
      if ((increasing ? g->increaseObjects : g->decreaseObjects).empty())
        c.report(o, IncreaserDecreaser::kTypeName,
                 std::string("a level-object gate (isTargetRobots false) with ") + g->GetOperation() + " switches " +
                     (increasing ? "increaseObjects on" : "decreaseObjects off") +
                     ", and that list is empty: the gate does nothing");
    }
  }
}

/// A track to run along, finished in a listed level's playing time.
void trackRule(Check& c) {
  if (!c.track) {
    c.reportLevel("the level has no TrackPath: nothing leads the army or marks the road");
    return;
  }
  SceneObject& t = *c.track->object();
  const float length = c.track->length();
  if (c.track->points.size() < 2 || !(length > 0.f)) {
    c.report(t, TrackPath::kTypeName, "a track needs at least 2 points apart from each other");
    return;
  }
  if (!c.army || !c.settings.listed) return;
  SceneObject& a = *c.army->object();
  if (!(c.army->speed > 0.f)) {
    c.report(a, PlayerRobot::kTypeName, "speed " + number(c.army->speed) + ": the army never reaches the finish");
    return;
  }
  const float seconds = (length - c.army->distanceTravelled) / c.army->speed;
  if (seconds < kMinPlaySeconds || seconds > kMaxPlaySeconds)
    c.report(t, TrackPath::kTypeName,
             "the army runs " + number(length - c.army->distanceTravelled) +
                 " units from its start to the finish at speed " + number(c.army->speed) + ": " + number(seconds) +
                 " s of play, a level in the level list needs " + number(kMinPlaySeconds) + " to " +
                 number(kMaxPlaySeconds) + " s");
}

/// Gates, strays, mines, obstacles, barriers and soldiers of no group: on the road, between the
/// start and the finish.
void roadObjects(Check& c) {
  if (!c.track || c.track->length() <= 0.f) return;
  const PathData& path = c.track->path();
  const float halfRoad = c.track->roadWidth / 2.f;
  const float reach = halfRoad + c.armyHalfWidth();
  auto onRoad = [&](SceneObject& o, const char* what) {
    TrackSpot spot = locate(path, o.position());
    if (spot.end > 0)
      c.report(o, what,
               "lies " + number(spot.along - path.length()) + " past the end of the track (" + number(path.length()) +
                   " long): the army finishes before it gets there");
    else if (spot.end < 0)
      c.report(o, what, "lies " + number(-spot.along) + " before the start of the track: the army never gets there");
    if (spot.off > reach)
      c.report(o, what,
               "lies " + number(spot.off) + " from the middle of the track, off the road (half width " +
                   number(halfRoad) + ", " + number(reach) + " with the army's width): the army never meets it");
  };
  for (WallParent* w : c.all<WallParent>()) onRoad(*w->object(), "wall");
  for (Mine* m : c.all<Mine>()) onRoad(*m->object(), Mine::kTypeName);
  for (Obstacles* m : c.all<Obstacles>()) onRoad(*m->object(), Obstacles::kTypeName);
  // A soldier of a group is found by the army's scan (scanReach); one of no group only meets
  // the army by standing in its way.
  std::vector<const SceneObject*> grouped;
  for (SoldierCollectionParent* g : c.all<SoldierCollectionParent>())
    for (const Ref<SceneObject>& s : g->soldiers)
      if (const SceneObject* o = s) grouped.push_back(o);
  for (Soldier* s : c.all<Soldier>())
    if (std::find(grouped.begin(), grouped.end(), s->object()) == grouped.end())
      onRoad(*s->object(), Soldier::kTypeName);
  const int barrierLayer = Layers::current().number("Barrier");
  c.engine.forEachObject([&](SceneObject& o) {
    if (o.compareTag("CollectableRobot")) onRoad(o, "stray robot");
    if (barrierLayer >= 0 && o.layer() == barrierLayer && o.getComponent<Collider>() &&
        (!o.parent() || o.parent()->layer() != barrierLayer))
      onRoad(o, "barrier");
  });
}

/// Soldier groups and tanks: found by the army's scans (spheres round the army's middle).
void scanReach(Check& c) {
  if (!c.army || !c.track || c.track->length() <= 0.f) return;
  const PathData& path = c.track->path();
  // The scan finds a collider that its sphere touches: the collider's own size counts.
  auto extent = [](const Collider& col) {
    const Vec3 s = col.object()->lossyScale();
    if (auto* box = dynamic_cast<const BoxCollider*>(&col))
      return std::hypot(box->size.x * s.x, box->size.z * s.z) / 2.f;
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&col)) return sphere->radius * std::max(s.x, s.z);
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&col)) return capsule->radius * std::max(s.x, s.z);
    return 0.f;
  };
  auto scanned = [&](SceneObject& o, const Collider& col, const char* what, const char* field, float radius) {
    TrackSpot spot = locate(path, col.object()->transformPoint(col.center));
    const float gap = spot.off - extent(col);
    if (spot.end > 0)
      c.report(o, what, "lies past the end of the track: the army finishes before its scan finds it");
    else if (gap > radius)
      c.report(o, what,
               "is " + number(gap) + " from the middle of the track, beyond the army's " + field + " (" +
                   number(radius) + "): the army never finds it");
  };
  const LayerMask groups = c.army->mask;
  for (SoldierCollectionParent* g : c.all<SoldierCollectionParent>()) {
    Collider* col = g->object()->getComponent<Collider>();
    if (!col || !groups.contains(g->object()->layer()))
      c.report(*g->object(), SoldierCollectionParent::kTypeName,
               "a soldier group needs a collider on a layer of the army's mask for the army's scan to find it");
    else
      scanned(*g->object(), *col, SoldierCollectionParent::kTypeName, "soldierDetectDist", c.army->soldierDetectDist);
  }
  const int tankLayer = Layers::current().number("Tank");
  for (Tank* t : c.all<Tank>()) {
    Collider* target = nullptr;
    std::function<void(SceneObject&)> find = [&](SceneObject& o) {
      if (!target && o.layer() == tankLayer) target = o.getComponent<Collider>();
      for (SceneObject* ch : o.children()) find(*ch);
    };
    find(*t->object());
    if (!target)
      c.report(*t->object(), Tank::kTypeName,
               "a tank needs a collider on the layer \"Tank\" for the army's scan to find it");
    else
      scanned(*t->object(), *target, Tank::kTypeName, "tankDetectDist", c.army->tankDetectDist);
  }
}

using Rule = void (*)(Check&);
constexpr Rule kRules[] = {requiredReferences, gatePairs, gateValues, trackRule, roadObjects, scanReach};

}  // namespace

std::vector<Error> checkLevel(Engine& engine, const json& level, const LevelCheckSettings& settings) {
  Check c{engine, settings};
  mapPlaces(c, level);
  std::vector<PlayerRobot*> armies = c.all<PlayerRobot>();
  c.army = armies.empty() ? nullptr : armies.front();
  if (c.army) c.track = c.army->trackPath;
  if (!c.track) {
    std::vector<TrackPath*> tracks = c.all<TrackPath>();
    if (!tracks.empty()) c.track = tracks.front();
  }
  for (Rule rule : kRules) rule(c);
  return std::move(c.problems);
}

}  // namespace bm
