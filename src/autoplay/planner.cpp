#include "autoplay/planner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "gates/increaser_decreaser.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

namespace {

// ---- tuning ----------------------------------------------------------------------------------

// Stations of the path search, track units apart: the army runs one in a fifth of a second,
// and nothing it must dodge is shorter than the margins round it.
constexpr float kStationSpacing = 1.f;
// The sideways offsets tried, and how far out: the army refuses a step that reaches 5.
constexpr float kGridStep = 0.125f;
constexpr float kGridLimit = 4.75f;
// The fastest sideways move a path may ask for, per track unit: half of what a full joystick
// gives at the army's usual speed, so the steering can always keep up with the plan.
constexpr float kMaxShiftPerUnit = 2.5f;
// How far ahead the search looks beyond the length of the column, and at most in all.
constexpr float kLookAhead = 45.f;
constexpr float kMaxLookAhead = 120.f;
// Walls tried every way within the look-ahead, and walls beyond it counted for the gates only.
constexpr size_t kMaxNearWalls = 3;
constexpr size_t kMaxFarWalls = 8;
// The column is planned for at most this many rows (a longer one is as stiff as this).
constexpr int kMaxRowsPlanned = 60;
// Room kept between a robot and a hazard, sideways and along the track; and a wider band where
// passing is allowed but costs a little, so that the path keeps its distance when it can.
constexpr float kHazardMargin = 0.2f;
constexpr float kNearMissBand = 0.6f;
// Robots a row is expected to lose, per station, in a hazard; and the price of a near miss.
constexpr double kHitCost = 10.0;
constexpr double kNearMissCost = 0.3;
// A robot's half width (its capsule at the army's scale, rounded up) and a stray's.
constexpr float kRobotRadius = 0.15f;
constexpr float kStrayRadius = 0.15f;
// Room kept between the leader's trigger and a gate's edge.
constexpr float kGateMargin = 0.15f;
// A row counts as going through a gate when its centre is this far inside the gate's edges
// (most of its robots pass the opening); a row that does not costs a little, so the column
// follows the leader through the gate when nothing else matters more.
constexpr float kRowInGate = 1.5f;
constexpr double kColumnOutsideGateCost = 0.2;
// The price of a path that misses the gate it was meant to take: any path that keeps to it
// is better.
constexpr double kMissedGateCost = 1e5;
// A stray picked up is one robot more.
constexpr double kStrayWorth = 1.0;
// A hazard a level-object gate switches on or off, in robots: about what a mine or an obstacle
// costs a column that has to squeeze past it.
constexpr double kSwitchedHazardWorth = 3.0;
// Between two level-object gates that switch nothing the path can see, the game's own rule.
constexpr double kGoodForPlayerWorth = 0.5;
// Small prices that make a path straight and central when nothing else decides.
constexpr double kShiftCost = 0.02;    // per unit of sideways move
constexpr double kCentreCost = 0.002;  // per station, times the offset squared

constexpr long long kMaxCount = INT_MAX;

int gridSize() { return static_cast<int>(std::lround(2.f * kGridLimit / kGridStep)) + 1; }
float gridValue(int g) { return -kGridLimit + kGridStep * static_cast<float>(g); }

bool switches(const std::vector<Ref<SceneObject>>& objects, const SceneObject* o) {
  for (const Ref<SceneObject>& ref : objects)
    if (const SceneObject* s = ref; s && (s == o || o->isDescendantOf(s))) return true;
  return false;
}

/// What taking `gate` does to the level's objects: +1 switches a hazard on, -1 off, 0 leaves it.
int switchOf(const IncreaserDecreaser& gate, const SceneObject* o) {
  if (gate.isTargetRobots) return 0;
  if (gate.isIncreasing()) return switches(gate.increaseObjects, o) ? 1 : 0;
  return switches(gate.decreaseObjects, o) ? -1 : 0;
}

/// A level-object gate's worth in robots: what it switches, and the game's rule between equals.
double switchWorth(const Course& course, const IncreaserDecreaser& gate) {
  if (gate.isTargetRobots) return 0.0;
  double worth = gate.isGoodForPlayer() ? kGoodForPlayerWorth : 0.0;
  for (const HazardInfo& h : course.hazards()) {
    const SceneObject* o = h.object;
    if (!o) continue;
    const int s = switchOf(gate, o);
    if (s > 0 && !Course::isArmed(h)) worth -= kSwitchedHazardWorth;
    if (s < 0 && Course::isArmed(h)) worth += kSwitchedHazardWorth;
  }
  for (const StrayInfo& st : course.strays()) {
    const SingleRobotController* r = st.robot;
    const SceneObject* o = r ? r->object() : nullptr;
    if (!o) continue;
    const int s = switchOf(gate, o);
    if (s > 0 && !o->activeInHierarchy()) worth += kStrayWorth;
    if (s < 0 && Course::isWaiting(st)) worth -= kStrayWorth;
  }
  return worth;
}

/// switchWorth of each gate, worked out once per plan (a lookup, never iterated).
class GateWorths {
 public:
  explicit GateWorths(const Course& course) : course_(course) {}
  double operator()(const IncreaserDecreaser& gate) {
    auto [at, added] = worths_.try_emplace(&gate, 0.0);
    if (added) at->second = switchWorth(course_, gate);
    return at->second;
  }

 private:
  const Course& course_;
  std::unordered_map<const IncreaserDecreaser*, double> worths_;
};

/// The best count and worth after the walls `from` on (gates only, no path).
double bestThrough(GateWorths& worth, const std::vector<const WallInfo*>& walls, size_t from, long long robots) {
  if (robots <= 0) return -kMissedGateCost;  // the level is lost
  if (from == walls.size()) return static_cast<double>(robots);
  double best = -std::numeric_limits<double>::max();
  for (const GateInfo& g : walls[from]->gates) {
    const IncreaserDecreaser* gate = g.gate;
    if (!gate) continue;
    best = std::max(best, worth(*gate) + bestThrough(worth, walls, from + 1, countAfterGate(robots, *gate)));
  }
  if (walls[from]->gates.size() == 1) best = std::max(best, bestThrough(worth, walls, from + 1, robots));
  return best;
}

/// Costs of each offset at each station, and the search over them.
class PathSearch {
 public:
  PathSearch(const ArmyState& army, float horizon)
      : army_(army), base_((std::floor(army.along / kStationSpacing) + 1.f) * kStationSpacing) {
    stations_ = std::max(2, static_cast<int>(std::ceil(horizon / kStationSpacing)) + 1);
    cost_.assign(static_cast<size_t>(stations_) * static_cast<size_t>(gridSize()), 0.0);
    for (int i = 1; i < stations_; ++i)
      for (int g = 0; g < gridSize(); ++g) at(i, g) += kCentreCost * gridValue(g) * gridValue(g);
  }

  /// Station 0 is the leader's place now; the others lie on a grid fixed to the track, so that
  /// a hazard falls on the same stations from one plan to the next.
  float stationAlong(int i) const { return i == 0 ? army_.along : base_ + kStationSpacing * static_cast<float>(i - 1); }
  /// The station index at or after (ceil) / at or before (floor) a track distance.
  float stationIndex(float along) const { return (along - base_) / kStationSpacing + 1.f; }

  /// Adds `cost` at the stations in [along0, along1] for the leader offsets whose offset (the
  /// leader's own, or with `rowOffset` the rows' it makes, held to their borders) lies in
  /// (side0, side1) (`inside`) or outside it (!inside).
  void price(float along0, float along1, float side0, float side1, bool inside, double cost, bool rowOffset) {
    const int i0 = std::max(1, static_cast<int>(std::ceil(stationIndex(along0))));
    const int i1 = std::min(stations_ - 1, static_cast<int>(std::floor(stationIndex(along1))));
    for (int i = i0; i <= i1; ++i)
      for (int g = 0; g < gridSize(); ++g) {
        const float v = rowOffset ? std::clamp(gridValue(g), army_.rowLeftBorder, army_.rowRightBorder) : gridValue(g);
        const bool in = v > side0 && v < side1;
        if (in == inside) at(i, g) += cost;
      }
  }
  /// Adds `cost` at the one station nearest `along` (none when it lies behind or beyond).
  void priceAt(float along, float side0, float side1, double cost, bool rowOffset) {
    const int i = static_cast<int>(std::lround(stationIndex(along)));
    if (i >= 1 && i < stations_) price(stationAlong(i), stationAlong(i), side0, side1, true, cost, rowOffset);
  }

  /// The cheapest path from the leader's offset now; its cost.
  double solve(std::vector<float>& alongs, std::vector<float>& offsets) const {
    const int n = gridSize();
    const int reach = static_cast<int>(std::floor(kMaxShiftPerUnit * kStationSpacing / kGridStep + 1e-4f));
    // The first step may be short (the leader just before a station); it may always reach
    // the grid offsets next to the leader's own.
    const float firstReach = std::max(kMaxShiftPerUnit * (base_ - army_.along), kGridStep);
    std::vector<double> best(static_cast<size_t>(stations_) * static_cast<size_t>(n), kInf);
    std::vector<int> from(best.size(), -1);
    for (int g = 0; g < n; ++g) {
      const float shift = std::fabs(gridValue(g) - army_.side);
      // Out of reach of the first step: allowed (the army may start outside the grid) but dear.
      best[idx(1, g)] = at(1, g) + kShiftCost * shift + (shift <= firstReach ? 0.0 : kMissedGateCost);
    }
    for (int i = 2; i < stations_; ++i)
      for (int g = 0; g < n; ++g) {
        double b = kInf;
        int bf = -1;
        for (int p = std::max(0, g - reach); p <= std::min(n - 1, g + reach); ++p) {
          const double c = best[idx(i - 1, p)] + kShiftCost * kGridStep * std::abs(g - p);
          if (c < b) {
            b = c;
            bf = p;
          }
        }
        best[idx(i, g)] = b + at(i, g);
        from[idx(i, g)] = bf;
      }
    int g = 0;
    for (int k = 1; k < n; ++k)
      if (best[idx(stations_ - 1, k)] < best[idx(stations_ - 1, g)]) g = k;
    const double total = best[idx(stations_ - 1, g)];
    offsets.assign(static_cast<size_t>(stations_), 0.f);
    for (int i = stations_ - 1; i >= 1; --i) {
      offsets[static_cast<size_t>(i)] = gridValue(g);
      g = from[idx(i, g)];
    }
    offsets[0] = army_.side;
    alongs.resize(offsets.size());
    for (int i = 0; i < stations_; ++i) alongs[static_cast<size_t>(i)] = stationAlong(i);
    return total;
  }

 private:
  static constexpr double kInf = std::numeric_limits<double>::max() / 4;
  size_t idx(int i, int g) const {
    return static_cast<size_t>(i) * static_cast<size_t>(gridSize()) + static_cast<size_t>(g);
  }
  double& at(int i, int g) { return cost_[idx(i, g)]; }
  double at(int i, int g) const { return cost_[idx(i, g)]; }
  const ArmyState& army_;
  float base_;  // station 1
  int stations_ = 0;
  std::vector<double> cost_;
};

/// One way through the near walls, priced.
struct Way {
  std::vector<int> gates;  // per near wall; -1: passed by
  double score = 0.0;
  double cost = 0.0;
  long long robots = 0;
  std::vector<float> alongs;
  std::vector<float> offsets;
};

}  // namespace

float Plan::offsetAt(float along) const {
  if (offsets.empty()) return 0.f;
  if (along <= alongs.front()) return offsets.front();
  for (size_t i = 0; i + 1 < alongs.size(); ++i)
    if (along < alongs[i + 1])
      return offsets[i] + (offsets[i + 1] - offsets[i]) * (along - alongs[i]) / (alongs[i + 1] - alongs[i]);
  return offsets.back();
}

long long countAfterGate(long long robots, const IncreaserDecreaser& gate) {
  if (!gate.isTargetRobots) return robots;
  const long long v = gate.value;
  using O = IncreaserDecreaser::Operations;
  switch (gate.operation) {
    case O::multiplication: {
      const long long added = robots * (v - 1);
      return v <= 0 || added <= 0 || added > kMaxCount - robots ? robots : robots + added;
    }
    case O::addition:
      return v <= 0 || v > kMaxCount - robots ? robots : robots + v;
    case O::division:
      return v < 1 ? 0 : robots / v;
    case O::subtraction:
      return std::max(0LL, robots - std::max(0LL, v));
  }
  return robots;
}

Plan makePlan(const Course& course, const ArmyState& army, const std::vector<Plan::Choice>& passed) {
  Plan plan;

  // The walls still ahead of the leader: the near ones are tried every way.
  std::vector<const WallInfo*> near, far;
  const float rowLag = army.firstRowDistance + army.rowGlideLag;
  const float columnLength = rowLag + army.rowSpacing * static_cast<float>(std::max(0, army.rows - 1));
  const float horizon =
      std::max(2.f * kStationSpacing,
               std::min({kLookAhead + columnLength, kMaxLookAhead, army.trackLength - army.along + kStationSpacing}));
  for (const WallInfo* w : course.openWalls()) {
    float end = w->along;
    for (const GateInfo& g : w->gates) end = std::max(end, g.box.along1);
    if (end + army.leaderHalfDepth < army.along) continue;  // passed by
    if (w->along < army.along + horizon && near.size() < kMaxNearWalls)
      near.push_back(w);
    else if (far.size() < kMaxFarWalls)
      far.push_back(w);
  }

  // Every way through the near walls.
  std::vector<Way> ways(1);
  for (const WallInfo* w : near) {
    std::vector<Way> next;
    for (const Way& way : ways) {
      for (int g = 0; g < static_cast<int>(w->gates.size()); ++g) {
        next.push_back(way);
        next.back().gates.push_back(g);
      }
      if (w->gates.size() == 1) {
        next.push_back(way);
        next.back().gates.push_back(-1);
      }
    }
    ways = std::move(next);
  }

  const std::vector<ShellInfo> shells = course.shells();
  const std::vector<const GateInfo*> leftOpen = course.leftOpenGates();
  GateWorths gateWorth(course);
  Way* best = nullptr;
  for (Way& way : ways) {
    // The count gate by gate, and what the level-object gates switch.
    // entering[k]: the count as the army reaches near wall k; entering.back(): past them all.
    std::vector<long long> entering{army.robots};
    double worth = 0.0;
    std::vector<const IncreaserDecreaser*> taken;
    auto gateOf = [&](size_t k) -> const IncreaserDecreaser* {
      return way.gates[k] < 0 ? nullptr : near[k]->gates[static_cast<size_t>(way.gates[k])].gate.get();
    };
    for (size_t k = 0; k < near.size(); ++k) {
      long long robots = entering.back();
      if (const IncreaserDecreaser* gate = gateOf(k)) {
        taken.push_back(gate);
        worth += gateWorth(*gate);
        robots = countAfterGate(robots, *gate);
        if (robots <= 0) worth -= kMissedGateCost;  // the level would be lost there
      }
      entering.push_back(robots);
    }
    way.robots = entering.back();
    const double end = bestThrough(gateWorth, far, 0, way.robots);
    // The count at the end when the army reaches near wall k with `robots`.
    auto endFrom = [&](size_t k, long long robots) {
      for (; k < near.size(); ++k)
        if (const IncreaserDecreaser* gate = gateOf(k)) robots = countAfterGate(robots, *gate);
      return bestThrough(gateWorth, far, 0, robots);
    };
    // The near walls the army has reached at track distance `along`.
    auto wallsBefore = [&](float along) {
      size_t k = 0;
      while (k < near.size() && near[k]->along < along) ++k;
      return k;
    };

    PathSearch search(army, horizon);
    const float rowLeft = army.firstSlot - kRobotRadius;
    const float rowRight = army.firstSlot + army.slotSpacing * (army.widestRow - 1.f) + kRobotRadius;
    // Each row further back meets a spot that much later, less the trail's delay.
    const float perRow = std::max(0.f, army.rowSpacing - static_cast<float>(army.rowDelayFrames) * army.stepPerFrame);
    for (const HazardInfo& h : course.hazards()) {
      bool armed = Course::isArmed(h);
      if (const SceneObject* o = h.object)
        for (const IncreaserDecreaser* gate : taken) {
          const int sw = switchOf(*gate, o);
          if (sw != 0) armed = sw > 0 && static_cast<const Collider*>(h.collider) && h.collider->enabled();
        }
      if (!armed) continue;
      // The column that meets it: the rows there are now, or the rows the count past the walls
      // before it fills.
      const size_t k = wallsBefore(h.box.along0);
      const long long robots = entering[k];
      const int rows = std::min(
          kMaxRowsPlanned, k == 0 ? army.rows : static_cast<int>((robots + army.robotsPerRow - 1) / army.robotsPerRow));
      // Row r meets the hazard while the leader is firstRowDistance + r * rowSpacing further
      // on, holding the offset the leader had r * rowDelayFrames frames before.
      const float a0 = h.box.along0 - kRobotRadius - kHazardMargin + rowLag;
      const float a1 =
          h.box.along1 + kRobotRadius + kHazardMargin + rowLag + perRow * static_cast<float>(std::max(0, rows - 1));
      if (a1 + kStationSpacing < army.along) continue;
      // The row's centre must stay out of the hazard widened by the row's own extent; a station
      // either side, as the path runs straight between stations.
      search.price(a0 - kStationSpacing, a1 + kStationSpacing, h.box.side0 - kHazardMargin - rowRight,
                   h.box.side1 + kHazardMargin - rowLeft, true, kHitCost, true);
      search.price(a0 - kStationSpacing, a1 + kStationSpacing, h.box.side0 - kHazardMargin - kNearMissBand - rowRight,
                   h.box.side1 + kHazardMargin + kNearMissBand - rowLeft, true, kNearMissCost, true);
    }
    for (const ShellInfo& sh : shells) {
      // Where the leader will be as it lands; row r is then rowLag + r * rowSpacing behind it,
      // holding the offset the leader had r * rowDelayFrames frames earlier.
      const float landing = army.along + army.speed * sh.seconds;
      for (int r = 0; r < std::min(army.rows, kMaxRowsPlanned); ++r) {
        const float rowAlong = landing - rowLag - army.rowSpacing * static_cast<float>(r);
        if (std::fabs(rowAlong - sh.along) > sh.radius + kRobotRadius + kHazardMargin) continue;
        const float held = landing - static_cast<float>(army.rowDelayFrames * r) * army.stepPerFrame;
        search.price(held - kStationSpacing, held + kStationSpacing, sh.side - sh.radius - kHazardMargin - rowRight,
                     sh.side + sh.radius + kHazardMargin - rowLeft, true, kHitCost, true);
      }
    }
    for (const StrayInfo& st : course.strays()) {
      if (!Course::isWaiting(st)) continue;
      // A stray is worth what one robot more at that point makes at the end (two before a x2).
      const size_t k = wallsBefore(st.along);
      const double worthHere = std::max(kStrayWorth, endFrom(k, entering[k] + 1) - endFrom(k, entering[k]));
      search.priceAt(st.along + rowLag, st.side - kStrayRadius - rowRight, st.side + kStrayRadius - rowLeft, -worthHere,
                     true);
      // The leader's trigger picks strays up too, further out than the rows reach.
      const float reach = army.leaderHalfWidth + kStrayRadius;
      search.priceAt(st.along, st.side - reach, st.side + reach, -worthHere, false);
    }
    // The rows follow the leader through its gate when nothing better calls, also through the
    // gates the leader has passed already.
    auto followThrough = [&](const TrackBox& b) {
      const int rows = std::min(kMaxRowsPlanned, std::max(1, army.rows));
      search.price(b.along0 + rowLag, b.along1 + rowLag + perRow * static_cast<float>(rows - 1), b.side0 + kRowInGate,
                   b.side1 - kRowInGate, false, kColumnOutsideGateCost, true);
    };
    // The leader's trigger inside a gate it takes, clear of one it does not, over the gate's
    // depth and a station either side.
    const float pass = army.leaderHalfDepth + kGateMargin + kStationSpacing;
    const float half = army.leaderHalfWidth + kGateMargin;
    auto keepIn = [&](const TrackBox& b) {
      search.price(b.along0 - pass, b.along1 + pass, b.side0 + half, b.side1 - half, false, kMissedGateCost, false);
    };
    auto keepOut = [&](const TrackBox& b) {
      search.price(b.along0 - pass, b.along1 + pass, b.side0 - half, b.side1 + half, true, kMissedGateCost, false);
    };
    for (const GateInfo* g : leftOpen) keepOut(g->box);
    for (const Plan::Choice& c : passed)
      if (c.wall && c.gate >= 0) followThrough(c.wall->gates[static_cast<size_t>(c.gate)].box);
    for (size_t k = 0; k < near.size(); ++k) {
      const WallInfo& w = *near[k];
      if (way.gates[k] >= 0) {
        const TrackBox& b = w.gates[static_cast<size_t>(way.gates[k])].box;
        keepIn(b);
        followThrough(b);
      } else {
        for (const GateInfo& g : w.gates) keepOut(g.box);
      }
    }
    way.cost = search.solve(way.alongs, way.offsets);
    way.score = end + worth - way.cost;
    if (!best || way.score > best->score) best = &way;
  }

  plan.alongs = std::move(best->alongs);
  plan.offsets = std::move(best->offsets);
  plan.cost = best->cost;
  plan.expectedRobots = best->robots;
  for (size_t k = 0; k < near.size(); ++k) plan.choices.push_back({near[k], best->gates[k]});
  return plan;
}

}  // namespace bm
