/*
 * Draws the game's sprites in code and packs them into one atlas. Each sprite is a test that says
 * whether a point of the square from -1 to 1 lies inside it, put together from a few basic shapes
 * that are joined with "or" and cut with "and not". definitions() lists names and tests, and
 * buildSprites() samples each test into its own cell, storing how much of each pixel is covered. A
 * sprite's place in that list is its index everywhere: find() gets it from a name and uv() turns
 * it into a texture rectangle.
 */
#include "platform/render/sprites.h"

#include <cmath>
#include <functional>

namespace bm::render {

namespace {

using Shape = std::function<bool(float, float)>;  // inside test, x right, y up, both in [-1, 1]

// Counts the edges crossed by a ray going right from the point; an odd number means inside. This
// works for concave outlines such as stars, with the corners listed in either direction. j starts
// at the last corner, which closes the outline.
bool inPolygon(float x, float y, const std::vector<Vec2>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2& a = poly[i];
    const Vec2& b = poly[j];
    // An edge counts if its ends lie on different sides of the ray's height. That leaves out level
    // edges, which would divide by zero, and counts a corner shared by two rising edges once. For
    // the edge (0,0) to (1,1) and the point (0.2, 0.5), the crossing is at x = 0.5, to the right,
    // so the result flips.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// hw and hh are half sizes with the corners included, and r must not exceed either. The point is
// measured against a box smaller by r on each side and is inside when at most r away. With half
// sizes 0.5 and r 0.1, (0.48, 0) is 0.08 away and inside, while (0.48, 0.48) is 0.113 away and cut
// off by the corner. Callers shift the point to move the box: y + 0.5 centres it at -0.5.
bool inRoundedBox(float x, float y, float hw, float hh, float r) {
  float qx = std::fabs(x) - (hw - r), qy = std::fabs(y) - (hh - r);
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) <= r;
}

bool inCircle(float x, float y, float cx, float cy, float r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Finds the nearest point on the segment from a to b and compares its distance with r; clamping t
// gives the round ends. a and b must differ, or the division is zero by zero.
bool inCapsule(float x, float y, Vec2 a, Vec2 b, float r) {
  Vec2 p{x, y}, ab = b - a;
  float t = clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
  return glm::length(p - (a + ab * t)) <= r;
}

// Outer and inner corners take turns, starting with an outer one at the top when turn is 0 and
// going clockwise. Five points give ten corners, 36 degrees apart.
std::vector<Vec2> star(int points, float outer, float inner, float turn) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    float a = turn + 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
    float r = (i % 2) ? inner : outer;
    v.push_back({r * std::sin(a), r * std::cos(a)});
  }
  return v;
}

// A robot standing (the robot sprite and the gate icons): head with eye holes, antenna, body
// and arms, about 1.8 high, centred on (cx, cy) and drawn at `s` of that size.
bool inRobot(float x, float y, float cx, float cy, float s) {
  // Moves the point into the robot's own frame, so the sizes below hold for any position and
  // scale.
  float u = (x - cx) / s, v = (y - cy) / s;
  bool head = inRoundedBox(u, v - 0.32f, 0.56f, 0.36f, 0.14f);
  bool eyes = inCircle(u, v, -0.22f, 0.34f, 0.12f) || inCircle(u, v, 0.22f, 0.34f, 0.12f);
  bool antenna = inCapsule(u, v, {0.f, 0.68f}, {0.f, 0.8f}, 0.06f) || inCircle(u, v, 0.f, 0.84f, 0.11f);
  bool body = inRoundedBox(u, v + 0.5f, 0.42f, 0.34f, 0.1f);
  bool arms = inCapsule(u, v, {-0.6f, -0.28f}, {-0.62f, -0.66f}, 0.1f) ||
              inCapsule(u, v, {0.6f, -0.28f}, {0.62f, -0.66f}, 0.1f);
  return (head && !eyes) || antenna || body || arms;
}

// A gate icon of robots: a robot with a round badge at its upper right; the badge is a disc
// with its sign (`plusSign` or a minus) cut out, kept apart from the robot by a clear ring.
bool inRobotBadge(float x, float y, bool plusSign) {
  const float bx = 0.58f, by = 0.58f, br = 0.38f;
  float u = (x - bx) / br, v = (y - by) / br;
  bool bar = inRoundedBox(u, v, 0.62f, 0.17f, 0.06f);
  bool sign = plusSign ? (bar || inRoundedBox(u, v, 0.17f, 0.62f, 0.06f)) : bar;
  // The order matters: the badge's disc is decided first, then the clear ring from 0.38 to 0.48
  // around it, and the robot last. Tested earlier, the robot would show through the cut-out sign
  // and the ring.
  if (inCircle(x, y, bx, by, br)) return !sign;
  if (inCircle(x, y, bx, by, br + 0.1f)) return false;
  return inRobot(x, y, -0.3f, -0.12f, 0.92f);
}

struct Def {
  const char* name;
  Shape inside;
};

// The tests outlive this function, so the outlines made here are captured by copy. The order of
// the list fixes each sprite's cell and index.
std::vector<Def> definitions() {
  const auto starPoly = star(5, 0.95f, 0.4f, 0.f);
  const auto mineSpikes = star(8, 0.95f, 0.55f, 0.f);
  const std::vector<Vec2> arrow = {{0.f, 0.92f},   {0.78f, 0.1f}, {0.3f, 0.1f},  {0.3f, -0.9f},
                                   {-0.3f, -0.9f}, {-0.3f, 0.1f}, {-0.78f, 0.1f}};
  const std::vector<Vec2> bolt = {{0.2f, 0.95f},    {-0.55f, -0.05f}, {-0.05f, -0.05f},
                                  {-0.25f, -0.95f}, {0.6f, 0.15f},    {0.08f, 0.15f}};
  const auto flare = star(4, 0.42f, 0.12f, 0.f);
  const auto starChest = star(5, 0.24f, 0.1f, 0.f);
  return {
      {"circle", [](float x, float y) { return inCircle(x, y, 0, 0, 0.94f); }},
      {"ring",
       [](float x, float y) {
         float r = std::sqrt(x * x + y * y);
         return r <= 0.94f && r >= 0.7f;
       }},
      {"rounded", [](float x, float y) { return inRoundedBox(x, y, 0.94f, 0.94f, 0.3f); }},
      {"robot_icon", [](float x, float y) { return inRobot(x, y, 0.f, 0.f, 1.f); }},
      {"skull",
       [](float x, float y) {
         bool cranium = inCircle(x, y, 0.f, 0.18f, 0.72f);
         bool jaw = inRoundedBox(x, y + 0.55f, 0.42f, 0.3f, 0.1f);
         bool eyes = inCircle(x, y, -0.28f, 0.15f, 0.2f) || inCircle(x, y, 0.28f, 0.15f, 0.2f);
         bool nose = inPolygon(x, y, {{0.f, -0.08f}, {0.11f, -0.3f}, {-0.11f, -0.3f}});
         // The gaps repeat every 0.28. fmod keeps the sign of its argument, so 1 is added to keep
         // it positive across the jaw, where three gaps fall, at about -0.3, -0.02 and 0.26.
         bool teeth = std::fabs(y + 0.66f) < 0.2f && std::fabs(std::fmod(x + 1.f, 0.28f) - 0.14f) < 0.035f;
         return (cranium || jaw) && !eyes && !nose && !teeth;
       }},
      {"arrow", [arrow](float x, float y) { return inPolygon(x, y, arrow); }},
      {"star", [starPoly](float x, float y) { return inPolygon(x, y, starPoly); }},
      {"plus",
       [](float x, float y) {
         return inRoundedBox(x, y, 0.85f, 0.2f, 0.08f) || inRoundedBox(x, y, 0.2f, 0.85f, 0.08f);
       }},
      {"minus", [](float x, float y) { return inRoundedBox(x, y, 0.85f, 0.2f, 0.08f); }},
      {"times",
       [](float x, float y) {
         // Turns the point by 45 degrees, so that an upright plus comes out as a diagonal cross:
         // (0.5, 0.5) becomes about (0.71, 0), inside the level bar.
         float u = (x + y) * 0.70710678f, v = (x - y) * 0.70710678f;
         return inRoundedBox(u, v, 0.95f, 0.2f, 0.08f) || inRoundedBox(u, v, 0.2f, 0.95f, 0.08f);
       }},
      {"divide",
       [](float x, float y) {
         return inRoundedBox(x, y, 0.85f, 0.17f, 0.07f) || inCircle(x, y, 0.f, 0.58f, 0.2f) ||
                inCircle(x, y, 0.f, -0.58f, 0.2f);
       }},
      {"bolt", [bolt](float x, float y) { return inPolygon(x, y, bolt); }},
      {"mine",
       [mineSpikes](float x, float y) {
         // The disc's radius of 0.66 is larger than the star's inner 0.55, so it fills the notches
         // and leaves just the eight tips standing out.
         bool body = inCircle(x, y, 0, 0, 0.66f) || inPolygon(x, y, mineSpikes);
         return body && !inCircle(x, y, -0.2f, 0.2f, 0.14f);
       }},
      {"soldier",
       [](float x, float y) {
         bool helmet = inCircle(x, y, 0.f, 0.48f, 0.42f) && y > 0.42f;
         bool brim = inRoundedBox(x, y - 0.42f, 0.52f, 0.07f, 0.05f);
         bool face = inCircle(x, y, 0.f, 0.3f, 0.3f);
         bool body = inRoundedBox(x, y + 0.52f, 0.55f, 0.42f, 0.2f) && y < -0.1f;
         bool gun = inPolygon(x, y, {{-0.8f, -0.6f}, {0.9f, 0.05f}, {0.95f, -0.06f}, {-0.75f, -0.72f}});
         return helmet || brim || face || body || gun;
       }},
      {"block",
       [](float x, float y) {
         bool brick = inRoundedBox(x, y, 0.92f, 0.75f, 0.08f);
         // Level joints at 0 and 0.37 above and below make four courses. The upright joints
         // alternate between the middle and 0.46 to either side, so they do not line up from one
         // course to the next.
         bool joints = std::fabs(y - 0.37f) < 0.04f || std::fabs(y + 0.37f) < 0.04f || std::fabs(y) < 0.04f ||
                       (y > 0.f && y < 0.37f && std::fabs(x) < 0.04f) ||
                       (y < 0.f && y > -0.37f && std::fabs(std::fabs(x) - 0.46f) < 0.04f) ||
                       (y > 0.37f && std::fabs(std::fabs(x) - 0.46f) < 0.04f) || (y < -0.37f && std::fabs(x) < 0.04f);
         return brick && !joints;
       }},
      {"check",
       [](float x, float y) {
         // Both strokes share the point (-0.2, -0.5), so their round ends merge into a smooth
         // corner.
         return inCapsule(x, y, {-0.7f, 0.05f}, {-0.2f, -0.5f}, 0.17f) ||
                inCapsule(x, y, {-0.2f, -0.5f}, {0.75f, 0.6f}, 0.17f);
       }},
      // The icons of the gates (one per kind of gate sprite): more robots, fewer robots,
      // lasers, mines, obstacles, soldiers. Solid shapes with few holes, so they read small.
      {"icon_more", [](float x, float y) { return inRobotBadge(x, y, true); }},
      {"icon_fewer", [](float x, float y) { return inRobotBadge(x, y, false); }},
      {"icon_laser",
       [flare](float x, float y) {
         // An emitter on a stand firing a beam to the right, flaring where it hits; the body has
         // cooling slots cut in it.
         bool body = inRoundedBox(x + 0.52f, y - 0.12f, 0.34f, 0.24f, 0.08f);
         bool slots = std::fabs(y - 0.12f) < 0.13f &&
                      (std::fabs(x + 0.66f) < 0.035f || std::fabs(x + 0.5f) < 0.035f || std::fabs(x + 0.34f) < 0.035f);
         bool nozzle = inRoundedBox(x + 0.12f, y - 0.12f, 0.08f, 0.13f, 0.03f);
         bool stand = inCapsule(x, y, {-0.52f, -0.1f}, {-0.52f, -0.62f}, 0.08f) ||
                      inCapsule(x, y, {-0.8f, -0.7f}, {-0.24f, -0.7f}, 0.08f);
         bool beam = inCapsule(x, y, {-0.05f, 0.12f}, {0.6f, 0.12f}, 0.075f);
         // Centred on the end of the beam at (0.6, 0.12); the two must move together.
         bool burst = inPolygon(x - 0.6f, y - 0.12f, flare);
         return (body && !slots) || nozzle || stand || beam || burst;
       }},
      {"icon_mine",
       [](float x, float y) {
         // A round mine with five short horns over it, a highlight cut out, standing on a foot.
         bool body = inCircle(x, y, 0.f, 0.08f, 0.58f);
         bool horns = false;
         // Steps of 45 degrees from 0 to 180 put the horns at the right, over the top and at the
         // left. Each starts 0.5 from the centre, inside the body's 0.58, so no gap shows between
         // them.
         for (int k = 0; k < 5; ++k) {
           float a = 0.7853982f * static_cast<float>(k);
           Vec2 d{std::cos(a), std::sin(a)};
           Vec2 c{0.f, 0.08f};
           horns = horns || inCapsule(x, y, c + d * 0.5f, c + d * 0.74f, 0.12f);
         }
         bool shine = inCapsule(x, y, {-0.32f, 0.12f}, {-0.14f, 0.36f}, 0.08f);
         bool foot = inRoundedBox(x, y + 0.58f, 0.14f, 0.12f, 0.03f) || inRoundedBox(x, y + 0.78f, 0.5f, 0.1f, 0.05f);
         return (body && !shine) || horns || foot;
       }},
      {"icon_obstacle",
       [](float x, float y) {
         // A road barrier: a board with diagonal stripes cut out, on two legs with feet.
         bool board = inRoundedBox(x, y - 0.28f, 0.95f, 0.3f, 0.08f);
         // Points with equal x - y lie on one diagonal, so the stripes slant and repeat every 0.5.
         // Adding 4 keeps fmod's argument positive, and the smaller box leaves an uncut rim around
         // the board.
         bool stripes =
             std::fabs(std::fmod(x - y + 4.f, 0.5f) - 0.25f) < 0.08f && inRoundedBox(x, y - 0.28f, 0.8f, 0.18f, 0.02f);
         bool legs = inRoundedBox(x + 0.6f, y + 0.4f, 0.09f, 0.42f, 0.03f) ||
                     inRoundedBox(x - 0.6f, y + 0.4f, 0.09f, 0.42f, 0.03f);
         bool feet = inRoundedBox(x + 0.6f, y + 0.84f, 0.28f, 0.08f, 0.04f) ||
                     inRoundedBox(x - 0.6f, y + 0.84f, 0.28f, 0.08f, 0.04f);
         return (board && !stripes) || legs || feet;
       }},
      {"icon_soldier",
       [starChest](float x, float y) {
         // A soldier's head and shoulders: a round helmet down to the ears, the face under it,
         // a rifle's barrel over the right shoulder and a star cut in the chest.
         bool helmet = inCircle(x, y, 0.f, 0.26f, 0.56f) && y > 0.14f;
         bool face = inCircle(x, y, 0.f, 0.f, 0.29f) && y < 0.08f;
         bool neck = inRoundedBox(x, y + 0.3f, 0.15f, 0.1f, 0.02f);
         bool body = inRoundedBox(x, y + 0.74f, 0.76f, 0.36f, 0.3f) && y < -0.4f;
         // The cut-outs are wider than the face (0.38 against 0.29) and the helmet (0.66 against
         // 0.56), which leaves a clear gap between them and the barrel.
         bool rifle = inCapsule(x, y, {0.36f, -0.9f}, {0.74f, 0.12f}, 0.09f) && !inCircle(x, y, 0.f, 0.f, 0.38f) &&
                      !(inCircle(x, y, 0.f, 0.26f, 0.66f) && y > 0.1f);
         // Cut from the body alone, so the rifle stays solid wherever the two overlap.
         bool star = inPolygon(x + 0.02f, y + 0.7f, starChest);
         return helmet || face || neck || rifle || (body && !star);
       }},
  };
}

}  // namespace

// Returns the index that uv() takes, or -1 for an unknown name, which callers must check before
// they pass it on.
int SpriteAtlas::find(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// Gives left, top, right and bottom as fractions of the atlas. With four columns and 64-pixel
// cells, sprite 5 is in column 1 of row 1, so it spans 0.25 to 0.5 across.
Vec4 SpriteAtlas::uv(int i) const {
  float x = static_cast<float>((i % columns) * cell), y = static_cast<float>((i / columns) * cell);
  float c = static_cast<float>(cell);
  return {x / static_cast<float>(width), y / static_cast<float>(height), (x + c) / static_cast<float>(width),
          (y + c) / static_cast<float>(height)};
}

// cell is the side of a sprite in pixels and must be above zero. The result has one byte of
// coverage a pixel and no colour.
SpriteAtlas buildSprites(int cell) {
  std::vector<Def> defs = definitions();
  SpriteAtlas atlas;
  atlas.cell = cell;
  atlas.columns = 4;
  // Rounds up, so that a part-filled last row still gets its space: 22 sprites need 6 rows. The 4
  // here and in the cell positions below must match atlas.columns, or uv() would point at the
  // wrong cells.
  int rows = static_cast<int>((defs.size() + 3) / 4);
  atlas.width = cell * atlas.columns;
  atlas.height = cell * rows;
  atlas.pixels.assign(static_cast<size_t>(atlas.width * atlas.height), 0);
  constexpr int kSamples = 4;  // per axis, for smooth edges
  for (size_t i = 0; i < defs.size(); ++i) {
    atlas.names.push_back(defs[i].name);
    int ox = static_cast<int>(i % 4) * cell, oy = static_cast<int>(i / 4) * cell;
    for (int py = 0; py < cell; ++py)
      for (int px = 0; px < cell; ++px) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            float x =
                (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(cell) * 2.f -
                1.f;
            // Rows are stored from the top down while the shapes have y upwards, so y is flipped
            // here; without it the sprites would stand on their heads.
            float y = 1.f - (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                                static_cast<float>(cell) * 2.f;
            // Keep one pixel of margin clear so neighbours never bleed in when filtered.
            x *= 1.f + 2.f / static_cast<float>(cell);
            // In a 64-pixel cell the factor is 1.03125, so a shape's limit at 1 falls about 31
            // pixels from the centre instead of 32. Shapes must stay within -1 to 1 for the margin
            // to remain clear.
            y *= 1.f + 2.f / static_cast<float>(cell);
            if (defs[i].inside(x, y)) ++hits;
          }
        // Sixteen samples give the coverage: 0 hits store 0, 8 store 127 and 16 store 255.
        atlas.pixels[static_cast<size_t>((oy + py) * atlas.width + ox + px)] =
            static_cast<uint8_t>(hits * 255 / (kSamples * kSamples));
      }
  }
  return atlas;
}

}  // namespace bm::render
