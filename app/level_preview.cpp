/*
 * Draws a loaded level as a map seen from above and returns it as a PNG. One walk over the
 * engine's objects sorts them into lists, and the positions in those lists, with the samples of
 * the track, fix the world area to show. That area gives the scale and page size, held in one
 * PageView that every world point passes through on its way to the canvas. Painting then goes from
 * back to front: ground, road, start and finish, hazards and enemies, gates, and last the title
 * band and legend. The extent must be complete before the canvas is made, since the canvas size
 * comes from it.
 */
#include "level_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "army/player_robot.h"
#include "enemies/mine.h"
#include "enemies/obstacles.h"
#include "enemies/soldier.h"
#include "enemies/tank.h"
#include "gates/increaser_decreaser.h"
#include "platform/canvas2d.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/physics/physics.h"
#include "platform/track.h"
#include "platform/ui.h"

namespace bm {

namespace {

// Splits 0xRRGGBB into channels from 0 to 1: 0x3d8bff gives 61/255, 139/255 and 255/255, about
// 0.24, 0.55 and 1.
Vec4 hex(uint32_t rgb, float a = 1.f) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.f, static_cast<float>((rgb >> 8) & 0xff) / 255.f,
          static_cast<float>(rgb & 0xff) / 255.f, a};
}

// The picture's palette: the gates bring their own colours.
using preview::kBackground, preview::kGround, preview::kRoad;
// kNone is zero in all four components, alpha included; it is passed where a shape wants no fill
// or no outline.
const Vec4 kRoadEdge = hex(0x8e95a3), kCentreLine = hex(0xffffff, 0.8f), kInk = hex(0x1d2230), kPaper = hex(0xf4f1e8),
           kStray = hex(0xffffff), kStrayRing = hex(0x2fd866), kMine = hex(0x2a2a2e), kMineLight = hex(0xff3b30),
           kObstacle = hex(0x6d7080), kBarrier = hex(0xf29a2e), kSoldier = hex(0xd8342c), kTank = hex(0x56623f),
           kTankTurret = hex(0x39412a), kStart = hex(0x3d8bff), kNone{0.f};

constexpr float kMargin = 8.f;                     // world units round what is drawn
constexpr float kMaxPixelsTall = 1500.f;           // the level's drawing, title and legend apart
constexpr float kMinScale = 2.f, kMaxScale = 7.f;  // pixels per world unit
constexpr int kTitleHeight = 84, kMinWidth = 480, kLegendColumn = 155, kLegendRow = 24;

// `f` must hold exactly one conversion, and one that takes a double. Text longer than 63
// characters is cut to fit the buffer.
std::string format(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

/// The corners of a box collider on the ground, in world space; each side at least `least`
/// (before the object's scale), so that a thin box still shows.
std::vector<Vec3> footprint(const BoxCollider& box, float least = 0.f) {
  // The minimum is applied to the local size, so the object's own transform still acts on it. The
  // corners go round the box in order, which keeps the polygon from crossing itself, and a turned
  // object gives a turned outline.
  const SceneObject& o = *box.object();
  const Vec3 h = glm::max(box.size, Vec3(least)) / 2.f, c = box.center;
  return {o.transformPoint({c.x - h.x, 0.f, c.z - h.z}), o.transformPoint({c.x + h.x, 0.f, c.z - h.z}),
          o.transformPoint({c.x + h.x, 0.f, c.z + h.z}), o.transformPoint({c.x - h.x, 0.f, c.z + h.z})};
}

std::vector<Vec2> onPage(const PageView& v, const std::vector<Vec3>& world) {
  std::vector<Vec2> page;
  for (const Vec3& p : world) page.push_back(v(p));
  return page;
}

/// What a level holds, in the order it is drawn.
struct Scene {
  // All of these are borrowed pointers into the engine's scene, so a Scene is good only while
  // those objects live. Track and army stay null when the level has none.
  TrackPath* track = nullptr;
  PlayerRobot* army = nullptr;
  std::vector<BoxCollider*> grounds;
  std::vector<IncreaserDecreaser*> gates;
  std::vector<SceneObject*> strays, soldiers;
  std::vector<Mine*> mines;
  std::vector<SceneObject*> obstacles, barriers;  // their box colliders
  std::vector<Tank*> tanks;
};

// Sorts the scene in one pass. The first army and the first track found are kept; an object that
// meets several tests goes into several lists.
Scene gather(Engine& engine) {
  Scene s;
  const Layers& layers = engine.layers();
  // The tests below ask for a number of at least 0 before comparing, so a negative layer number
  // matches no object.
  const int ground = layers.number("Ground"), barrier = layers.number("Barrier");
  engine.forEachObject([&](SceneObject& o) {
    if (auto* a = o.getComponent<PlayerRobot>(); a && !s.army) s.army = a;
    if (auto* t = o.getComponent<TrackPath>(); t && !s.track) s.track = t;
    if (auto* b = o.getComponent<BoxCollider>(); b && ground >= 0 && o.layer() == ground) s.grounds.push_back(b);
    if (auto* g = o.getComponent<IncreaserDecreaser>()) s.gates.push_back(g);
    if (o.compareTag("CollectableRobot")) s.strays.push_back(&o);
    if (o.getComponent<Soldier>()) s.soldiers.push_back(&o);
    if (auto* m = o.getComponent<Mine>()) s.mines.push_back(m);
    if (o.getComponent<Obstacles>()) s.obstacles.push_back(&o);
    // An object whose parent is on the Barrier layer too is passed over, so that a barrier with
    // nested colliders is listed and counted once, by its top object.
    if (barrier >= 0 && o.layer() == barrier && o.getComponent<Collider>() &&
        (!o.parent() || o.parent()->layer() != barrier))
      s.barriers.push_back(&o);
    if (auto* t = o.getComponent<Tank>()) s.tanks.push_back(t);
  });
  // The army's own track wins over the first one found, so the road, the start line and the play
  // time all describe the path the army follows.
  if (s.army && s.army->trackPath) s.track = s.army->trackPath;
  return s;
}

// ---- the marks, each drawn at a page point, so that the legend shows them as the map does ----

void strayMark(Canvas2D& c, Vec2 at, float r) {
  // The ring is wider than the disc, which leaves a gap between them: in the legend r is 4.2, so
  // the ring's radius is about 6.7.
  c.circle(at, r * 1.6f, kNone, kStrayRing, std::max(1.5f, r * 0.45f));
  c.circle(at, r, kStray, kInk, 1.f);
}
void mineMark(Canvas2D& c, Vec2 at, float r) {
  c.circle(at, r, kMine, kInk, 1.f);
  c.circle(at, r * 0.45f, kMineLight, kNone, 0.f);
}
void soldierMark(Canvas2D& c, Vec2 at, float r) { c.circle(at, r, kSoldier, kInk, 1.2f); }
void squareMark(Canvas2D& c, Vec2 at, float r, const Vec4& fill, const Vec4& outline) {
  c.polygon({{at.x - r, at.y - r}, {at.x + r, at.y - r}, {at.x + r, at.y + r}, {at.x - r, at.y + r}}, fill, outline,
            1.5f);
}

// The floor of 7 pixels keeps gates readable on long levels. At the largest scale, 7, 0.9 units
// come to 6.3 pixels, so within the present scale limits the floor decides.
float gateWidthPixels(const PageView& v) { return std::max(7.f, v.px(0.9f)); }

}  // namespace

// Works for a level without track, army or objects too: each part is drawn only if its list or
// pointer has something. The one error returned is that of writing the PNG.
Result<LevelPicture> drawLevelPreview(Engine& engine, const std::string& title) {
  Scene s = gather(engine);

  // The extent: the road and everything drawn on or beside it (the ground may reach far
  // beyond; it is cut at the picture's edge).
  float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
  // Grows the area to hold a square of half-side `pad`, in world units, round the point. The
  // bounds start inverted, so the first point sets all four.
  auto include = [&](const Vec3& p, float pad) {
    minX = std::min(minX, p.x - pad), maxX = std::max(maxX, p.x + pad);
    minZ = std::min(minZ, p.z - pad), maxZ = std::max(maxZ, p.z + pad);
  };
  const float halfRoad = s.track ? s.track->roadWidth / 2.f : 0.f;
  if (s.track)
    for (const Vec3& p : s.track->path().samples()) include(p, halfRoad);
  // Only the object's position is known here, so fixed pads stand in for its size; a mine uses its
  // blast radius, so that the whole ring fits.
  for (auto* g : s.gates) include(g->object()->position(), 3.f);
  for (auto* o : s.strays) include(o->position(), 1.f);
  for (auto* o : s.soldiers) include(o->position(), 1.f);
  for (auto* m : s.mines) include(m->object()->position(), m->radius);
  for (auto* o : s.obstacles) include(o->position(), 1.f);
  for (auto* o : s.barriers) include(o->position(), 3.f);
  for (auto* t : s.tanks) include(t->object()->position(), 3.f);
  if (!(minX <= maxX)) minX = -10.f, maxX = 10.f, minZ = -10.f, maxZ = 10.f;  // nothing to place
  minX -= kMargin, maxX += kMargin, minZ -= kMargin, maxZ += kMargin;

  PageView v;
  // A level 300 units deep gets 1500 / 300 = 5 pixels a unit. One of 1000 units would get 1.5 and
  // is held at 2, so its map is 2000 pixels tall: the lower limit outranks kMaxPixelsTall. The
  // margins alone add 16 units, which keeps the divisor above zero.
  v.scale = std::clamp(kMaxPixelsTall / (maxZ - minZ), kMinScale, kMaxScale);
  v.minX = minX, v.maxZ = maxZ, v.top = static_cast<float>(kTitleHeight);
  const float mapWidth = (maxX - minX) * v.scale, mapHeight = (maxZ - minZ) * v.scale;
  const int width = std::max(kMinWidth, static_cast<int>(std::ceil(mapWidth)));
  // The 36-unit area at scale 7 is 252 pixels wide on a page of 480, so it starts at 114.
  v.left = (static_cast<float>(width) - mapWidth) / 2.f;  // a narrow level sits in the middle
  const int columns = std::max(1, width / kLegendColumn);
  constexpr int kLegendItems = 10;
  // Division rounded up: a page 480 wide has 480 / 155 = 3 columns, and ten items then need (10 +
  // 2) / 3 = 4 rows.
  const int legendRows = (kLegendItems + columns - 1) / columns;
  const int legendTop = kTitleHeight + static_cast<int>(std::ceil(mapHeight));
  const int height = legendTop + 16 + legendRows * kLegendRow;
  std::unique_ptr<Canvas2D> canvas = makeCanvas(width, height);
  Canvas2D& c = *canvas;

  c.clear(kBackground);
  for (BoxCollider* g : s.grounds) c.polygon(onPage(v, footprint(*g)), kGround, kNone, 0.f);

  // The road: its edge, its surface, a dashed middle line.
  const float roadPixels = v.px(2.f * halfRoad);
  if (s.track && s.track->length() > 0.f) {
    std::vector<Vec2> line = onPage(v, s.track->path().samples());
    // Cut square at both ends: the road ends where the track does.
    c.polyline(line, roadPixels + 4.f, kRoadEdge, 0.f, false);
    // Painted over the edge line, which is 4 pixels wider, so 2 pixels of edge show on each side.
    c.polyline(line, roadPixels, kRoad, 0.f, false);
    c.polyline(line, std::max(1.f, v.px(0.15f)), kCentreLine, v.px(2.f));
  }

  // The two points `half` to either side of the track at distance `d`. The side vector is the
  // direction turned a quarter in the ground plane: heading (0, 0, 1) gives (1, 0, 0), so on a
  // track running up the page the first point is the left one. Call it only when there is a track.
  auto across = [&](float d, float half) {
    Vec3 p = s.track->GetPointAtDistance(d, EndOfPath::Stop);
    Vec3 dir = s.track->path().directionAtDistance(d, EndOfPath::Stop);
    Vec3 side{dir.z, 0.f, -dir.x};
    return std::pair{p - side * half, p + side * half};
  };
  TextStyle tag;
  tag.size = 13.f, tag.bold = true, tag.align = TextAlign::Center, tag.color = kPaper, tag.halo = kInk;
  if (s.track && s.track->length() > 0.f) {
    // The finish: a chequered band across the road at the end of the track.
    const float length = s.track->length();
    constexpr int kSquares = 8;
    const float square = 2.f * halfRoad / kSquares;
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < kSquares; ++k) {
        // The two rows fill the last two squares' length of the track. With a road 8 units wide a
        // square is 1 unit, so on a track of 100 the rows cover 98 to 99 and 99 to 100.
        const float d0 = length - 2.f * square + square * static_cast<float>(row), d1 = d0 + square;
        auto [a0, b0] = across(d0, halfRoad);
        auto [a1, b1] = across(d1, halfRoad);
        // Each square is cut from its row's own two cross lines, so the band follows a bend at the
        // track's end.
        const float t0 = static_cast<float>(k) / kSquares, t1 = static_cast<float>(k + 1) / kSquares;
        c.polygon({v(a0 + (b0 - a0) * t0), v(a0 + (b0 - a0) * t1), v(a1 + (b1 - a1) * t1), v(a1 + (b1 - a1) * t0)},
                  (row + k) % 2 ? kInk : kPaper, kNone, 0.f);
      }
    Vec2 end = v(s.track->GetPointAtDistance(length, EndOfPath::Stop));
    c.text({end.x, end.y - 8.f}, "FINISH", tag);
    // The start: where the army's front begins.
    const float startAt = s.army ? std::clamp(s.army->distanceTravelled, 0.f, length) : 0.f;
    auto [a, b] = across(startAt, halfRoad);
    c.polyline({v(a), v(b)}, std::max(4.f, v.px(0.6f)), kStart);
    Vec2 start = v(s.track->GetPointAtDistance(startAt, EndOfPath::Stop));
    c.text({start.x, start.y + 20.f}, "START", tag);
  }

  // Hazards and enemies, then the gates over them.
  const float mark = std::max(5.f, v.px(0.7f));
  // The least side of 9 / scale units comes to 9 pixels at any scale, before the object's own
  // scale: 4.5 units at scale 2, about 1.3 at scale 7. An obstacle without a box gets a square
  // mark instead.
  for (SceneObject* o : s.obstacles) {
    if (auto* box = o->getComponent<BoxCollider>())
      c.polygon(onPage(v, footprint(*box, std::max(1.f, 9.f / v.scale))), kObstacle, kInk, 1.5f);
    else
      squareMark(c, v(o->position()), mark, kObstacle, kInk);
  }
  for (SceneObject* o : s.barriers)
    if (auto* box = o->getComponent<BoxCollider>()) c.polygon(onPage(v, footprint(*box, 1.2f)), kBarrier, kInk, 1.5f);
  for (Mine* m : s.mines) {
    Vec2 at = v(m->object()->position());
    c.circle(at, v.px(m->radius), kNone, hex(0xff3b30, 0.6f), 1.2f);  // the blast's reach
    mineMark(c, at, mark);
  }
  for (SceneObject* o : s.strays) strayMark(c, v(o->position()), mark * 0.8f);
  for (SceneObject* o : s.soldiers) soldierMark(c, v(o->position()), mark * 0.8f);
  const int tankLayer = Layers::current().number("Tank");
  for (Tank* t : s.tanks) {
    SceneObject& o = *t->object();
    BoxCollider* hull = nullptr;
    // Searches the tank and its descendants, parents first, and keeps the first box collider on
    // the Tank layer. It is a std::function so that it can call itself by name.
    std::function<void(SceneObject&)> find = [&](SceneObject& x) {
      if (!hull && x.layer() == tankLayer) hull = x.getComponent<BoxCollider>();
      for (SceneObject* ch : x.children()) find(*ch);
    };
    find(o);
    if (hull) c.polygon(onPage(v, footprint(*hull)), kTank, kInk, 1.5f);
    c.circle(v(o.position()), mark, kTankTurret, kInk, 1.f);
    // The line runs from the tank's origin to 2.2 units along its local z, so it turns with the
    // tank and shows its heading.
    c.polyline({v(o.position()), v(o.transformPoint({0.f, 0.f, 2.2f}))}, std::max(2.f, v.px(0.3f)), kTankTurret);
  }

  TextStyle gateText;
  gateText.size = std::max(15.f, v.px(2.2f)), gateText.bold = true, gateText.align = TextAlign::Center,
  gateText.halo = kInk;
  for (IncreaserDecreaser* g : s.gates) {
    SceneObject& o = *g->object();
    const Vec4 colour = g->isGoodForPlayer() ? g->increaseColor : g->decreaseColor;
    std::vector<Vec3> ends;
    // The gate is a line along its local x through the middle of its box; without a box it is
    // taken as 3 units wide.
    if (auto* box = o.getComponent<BoxCollider>()) {
      const Vec3 h = box->size / 2.f, m = box->center;
      ends = {o.transformPoint({m.x - h.x, 0.f, m.z}), o.transformPoint({m.x + h.x, 0.f, m.z})};
    } else {
      ends = {o.transformPoint({-1.5f, 0.f, 0.f}), o.transformPoint({1.5f, 0.f, 0.f})};
    }
    const float bar = gateWidthPixels(v);
    c.polyline(onPage(v, ends), bar + 3.f, kInk);
    c.polyline(onPage(v, ends), bar, colour);
    // The label stands over its gate, starting at the wall's middle and running outwards, so
    // that the two labels of a wall never run into each other.
    Vec2 mid = (v(ends[0]) + v(ends[1])) / 2.f;
    const SceneObject* wall = o.parent();
    // The gate's parent serves as the wall. A gate left of the parent's position gets
    // right-aligned text ending 4 pixels before the middle, any other gets left-aligned text
    // starting 4 pixels after it. Without a parent the gate's own middle is used, and the text
    // runs to the right.
    const float middle = wall ? v(wall->position()).x : mid.x;
    gateText.color = colour;
    gateText.align = mid.x < middle ? TextAlign::Right : TextAlign::Left;
    c.text({middle + (mid.x < middle ? -4.f : 4.f), mid.y - bar - 6.f}, g->label(), gateText);
  }

  // The title: the level's name and what the army is in for.
  c.polygon({{0.f, 0.f},
             {static_cast<float>(width), 0.f},
             {static_cast<float>(width), static_cast<float>(kTitleHeight)},
             {0.f, static_cast<float>(kTitleHeight)}},
            kInk, kNone, 0.f);
  // The band is painted after the map, so ground that runs past the map's top edge lies hidden
  // behind the title.
  TextStyle heading;
  heading.size = 22.f, heading.bold = true, heading.color = kPaper;
  c.text({14.f, 30.f}, title, heading);
  std::string run = "no track";
  if (s.track) {
    run = "track " + format("%.0f", s.track->length()) + " units";
    // The speed test also guards the division. Only the track still ahead counts: 300 units with
    // 20 behind the army at speed 7 gives 280 / 7 = 40 s.
    if (s.army && s.army->speed > 0.f)
      run += ", about " + format("%.0f", (s.track->length() - s.army->distanceTravelled) / s.army->speed) +
             " s of play at speed " + format("%g", s.army->speed);
  }
  const std::string counts = std::to_string(s.gates.size()) + " gates, " + std::to_string(s.strays.size()) +
                             " strays, " + std::to_string(s.mines.size()) + " mines, " +
                             std::to_string(s.obstacles.size()) + " obstacles, " + std::to_string(s.barriers.size()) +
                             " barriers, " + std::to_string(s.soldiers.size()) + " soldiers, " +
                             std::to_string(s.tanks.size()) + " tanks";
  TextStyle small;
  small.size = 12.f, small.color = hex(0xc8ccd6);
  c.text({14.f, 54.f}, run, small);
  c.text({14.f, 72.f}, counts, small);

  // The legend, under the map.
  c.polygon({{0.f, static_cast<float>(legendTop)},
             {static_cast<float>(width), static_cast<float>(legendTop)},
             {static_cast<float>(width), static_cast<float>(height)},
             {0.f, static_cast<float>(height)}},
            kPaper, kNone, 0.f);
  // Gates carry their own colours, so the legend borrows those of the first gate; the fixed pair
  // serves a level without gates.
  const Vec4 good = s.gates.empty() ? hex(0x3dff7a) : s.gates.front()->increaseColor;
  const Vec4 bad = s.gates.empty() ? hex(0xff4a4a) : s.gates.front()->decreaseColor;
  struct Entry {
    const char* name;
    std::function<void(Vec2)> draw;
  };
  const float r = 6.f;
  // The functions hold references to the canvas, the colours and `r`, so the table must not
  // outlive this call. kLegendItems has already set the page height: a new entry means raising it,
  // and a count above the number of entries would leave an empty function, which throws when
  // called.
  const Entry legend[kLegendItems] = {
      {"road",
       [&](Vec2 p) {
         c.polyline({{p.x - 10, p.y}, {p.x + 10, p.y}}, 9.f, kRoad);
       }},
      {"gate: good",
       [&](Vec2 p) {
         c.polyline({{p.x - 10, p.y}, {p.x + 10, p.y}}, 7.f, good);
       }},
      {"gate: bad",
       [&](Vec2 p) {
         c.polyline({{p.x - 10, p.y}, {p.x + 10, p.y}}, 7.f, bad);
       }},
      {"stray robot", [&](Vec2 p) { strayMark(c, p, r * 0.7f); }},
      {"mine (and blast)", [&](Vec2 p) { mineMark(c, p, r); }},
      {"obstacle", [&](Vec2 p) { squareMark(c, p, r, kObstacle, kInk); }},
      {"barrier", [&](Vec2 p) { squareMark(c, p, r, kBarrier, kInk); }},
      {"soldier", [&](Vec2 p) { soldierMark(c, p, r * 0.8f); }},
      {"tank", [&](Vec2 p) { squareMark(c, p, r, kTank, kInk); }},
      {"start / finish",
       [&](Vec2 p) {
         c.polyline({{p.x - 10, p.y - 3}, {p.x + 10, p.y - 3}}, 4.f, kStart);
         squareMark(c, {p.x - 4, p.y + 4}, 3.f, kInk, kNone);
         squareMark(c, {p.x + 4, p.y + 4}, 3.f, kInk, kNone);
       }},
  };
  TextStyle label;
  label.size = 12.f, label.color = kInk;
  for (int i = 0; i < kLegendItems; ++i) {
    // Items fill row by row. With 3 columns, item 4 falls in column 1 of row 1: x is 12 + 155 =
    // 167, and y is legendTop + 8 + 24 + 12.
    const float x = 12.f + static_cast<float>((i % columns) * kLegendColumn);
    const float y = static_cast<float>(legendTop + 8 + (i / columns) * kLegendRow) + kLegendRow / 2.f;
    legend[i].draw({x + 12.f, y});
    c.text({x + 30.f, y + 4.f}, legend[i].name, label);
  }
  Result<std::string> png = c.png();
  if (!png) return png.error();
  // The view goes out with the bytes because scale and offsets differ from level to level; with it
  // a caller can find any world point in the picture.
  return LevelPicture{std::move(*png), v};
}

}  // namespace bm
