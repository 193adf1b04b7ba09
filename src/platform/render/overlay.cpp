/*
 * Turns the items of a draw list into plain triangles, appended to a vertex vector that the caller
 * owns and clears. Each builder emits its geometry through quad(), which writes six vertices, and
 * puts into params what the overlay shader needs: a mode first, then the outline threshold or the
 * box size. World builders take the camera's axes from OverlayView to face the viewer, while
 * addUi() works in pixels with z at 0. Items that cannot be drawn, such as an unknown sprite or
 * text without a font, add nothing. Order in the vector is drawing order, so later items cover
 * earlier ones.
 */
#include "platform/render/overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/billboard.h"
#include "platform/render/font.h"
#include "platform/render/sprites.h"

namespace bm::render {

namespace {

// The shader compares against the halves between these values, so small rounding errors do not
// switch modes. They have to match the tests in the overlay fragment shader.
constexpr float kFlat = 0.f, kText = 1.f, kSprite = 2.f, kRounded = 3.f;

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.f)); }

// Two triangles over corners given counter-clockwise from the bottom-left.
void quad(std::vector<OverlayVertex>& out, const Vec3 (&corner)[4], const Vec2 (&uv)[4], const Vec4& colour,
          const Vec4& colour2, const Vec4& params) {
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int k : kOrder) {
    OverlayVertex v;
    v.pos[0] = corner[k].x;
    v.pos[1] = corner[k].y;
    v.pos[2] = corner[k].z;
    v.uv[0] = uv[k].x;
    v.uv[1] = uv[k].y;
    for (int c = 0; c < 4; ++c) {
      v.colour[c] = toByte(colour[c]);
      v.colour2[c] = toByte(colour2[c]);
      v.params[c] = params[c];
    }
    out.push_back(v);
  }
}

constexpr Vec2 kNoUv[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};

// Sprite texture coordinates for corners bottom-left, bottom-right, top-right, top-left.
void spriteUv(const SpriteAtlas& sprites, int index, Vec2 (&uv)[4]) {
  Vec4 r = sprites.uv(index);
  uv[0] = {r.x, r.w};
  uv[1] = {r.z, r.w};
  uv[2] = {r.z, r.y};
  uv[3] = {r.x, r.y};
}

// Distance-field threshold of a text outline `outline` (a fraction of the line height) thick.
float outlineEdge(const Font& font, float outline) {
  // Moving the threshold outwards thickens the outline: 0.05 of a line height gives 0.5 - 0.05 *
  // 4.02 = 0.30. The floor of 0.06 is reached near 0.11; the baked field ends at 0, so a threshold
  // down there would fill the quad's whole box.
  return outline > 0.f ? std::max(0.06f, 0.5f - outline * font.distancePerLineHeight()) : 0.5f;
}

// Small deterministic hash: the same seed, index and channel give the same number in [0, 1).
float hash01(uint32_t seed, uint32_t i, uint32_t k) {
  // The + 1 keeps index 0 and channel 0 from cancelling out their multipliers. The top 24 bits
  // divided by 2^24 fit a float exactly, so 1 is never reached.
  uint32_t h = seed * 0x9E3779B9u ^ (i + 1u) * 0x85EBCA6Bu ^ (k + 1u) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.f;
}

}  // namespace

void addSky(std::vector<OverlayVertex>& out, const Vec4& horizon, const Vec4& top) {
  const Vec3 c[4] = {{-1, 0, 1}, {1, 0, 1}, {1, 1, 1}, {-1, 1, 1}};
  // Only the vertices added here may be recoloured, since out can already hold others. Those at y
  // = 1 get the top colour, and interpolation makes the gradient.
  size_t first = out.size();
  quad(out, c, kNoUv, horizon, horizon, Vec4(kFlat));
  for (size_t i = first; i < out.size(); ++i)
    if (out[i].pos[1] > 0.5f)
      for (int k = 0; k < 4; ++k) out[i].colour[k] = toByte(top[k]);
}

void addLine(std::vector<OverlayVertex>& out, const draw::Line& line, const OverlayView& view) {
  const size_t n = line.points.size();
  if (n < 2) return;
  float total = 0.f;
  for (size_t i = 1; i < n; ++i) total += glm::length(line.points[i] - line.points[i - 1]);
  // Half-width offset at point i, across the line and across the view direction.
  auto side = [&](size_t i, float width) {
    // The tangent spans both neighbours, and the end points use the one they have. Because it
    // depends on the point and not on the segment, two segments meeting at a point get the same
    // offset and join without a gap.
    Vec3 tangent = line.points[std::min(i + 1, n - 1)] - line.points[i > 0 ? i - 1 : 0];
    Vec3 s = glm::cross(tangent, view.position - line.points[i]);
    float len = glm::length(s);
    return len > 1e-6f ? s / len * (0.5f * width) : view.up * (0.5f * width);
  };
  float along = 0.f;
  for (size_t i = 1; i < n; ++i) {
    float seg = glm::length(line.points[i] - line.points[i - 1]);
    // Width follows the distance walked, not the point number: from 2 to 1 over segments of 1 and
    // 3, the middle point is 1.75 wide.
    float w0 = lerp(line.startWidth, line.endWidth, total > 0.f ? along / total : 0.f);
    float w1 = lerp(line.startWidth, line.endWidth, total > 0.f ? (along + seg) / total : 1.f);
    Vec3 s0 = side(i - 1, w0), s1 = side(i, w1);
    const Vec3 c[4] = {line.points[i - 1] - s0, line.points[i] - s1, line.points[i] + s1, line.points[i - 1] + s0};
    quad(out, c, kNoUv, line.colour, line.colour, Vec4(kFlat));
    along += seg;
  }
}

void addParticles(std::vector<OverlayVertex>& out, const draw::ParticleBurst& b, const OverlayView& view,
                  const SpriteAtlas& sprites) {
  const int circle = sprites.find("circle");
  if (circle < 0 || b.lifetime <= 0.f || b.count <= 0) return;
  Vec2 uv[4];
  spriteUv(sprites, circle, uv);
  // The burst repeats after each lifetime: an age of 2.5 with a lifetime of 1 shows t = 0.5.
  // Particles live 60 to 100 % of it, so some are gone before the restart.
  const float t = std::fmod(std::max(b.age, 0.f), b.lifetime);
  for (int i = 0; i < b.count; ++i) {
    const auto u = static_cast<uint32_t>(i);
    float life = b.lifetime * (0.6f + 0.4f * hash01(b.seed, u, 0));
    if (t > life) continue;
    // A uniform cosine and azimuth spread directions evenly over a sphere. The vertical part is
    // then folded upwards to at least 0.25 before normalising, which also keeps the vector from
    // being zero.
    float cosPolar = hash01(b.seed, u, 1) * 2.f - 1.f;
    float azimuth = hash01(b.seed, u, 2) * 6.2831853f;
    float ring = std::sqrt(std::max(0.f, 1.f - cosPolar * cosPolar));
    // Outwards and upwards, like debris thrown off the ground.
    Vec3 dir =
        glm::normalize(Vec3(ring * std::cos(azimuth), std::fabs(cosPolar) * 0.9f + 0.25f, ring * std::sin(azimuth)));
    float speed = b.speed * (0.35f + 0.65f * hash01(b.seed, u, 3));
    Vec3 p = b.origin + dir * (speed * t) + Vec3(0.f, -0.5f * b.gravity * t * t, 0.f);
    float k = t / life;
    float size = b.size * (1.f - 0.6f * k) * (0.7f + 0.6f * hash01(b.seed, u, 4));
    Vec4 colour(glm::mix(Vec3(b.colour), Vec3(1.f), 0.3f * hash01(b.seed, u, 5)), b.colour.w * (1.f - k));
    Vec3 r = view.right * (0.5f * size), up = view.up * (0.5f * size);
    const Vec3 c[4] = {p - r - up, p + r - up, p + r + up, p - r + up};
    quad(out, c, uv, colour, colour, Vec4(kSprite, 0.f, 0.f, 0.f));
  }
}

void addWorldText(std::vector<OverlayVertex>& out, const draw::WorldText& wt, const OverlayView& view,
                  const Font& font) {
  if (!font.loaded() || wt.text.empty()) return;
  // Depth along the view axis, not distance, since perspective divides by it. Text at or behind
  // the near plane is dropped.
  const float depth = glm::dot(wt.position - view.position, view.forward);
  if (depth <= view.nearPlane) return;
  // Lay out at a fixed size, then scale to metres: from pixels at this depth, or directly.
  const float px = wt.sizeInPixels ? wt.size : 64.f;
  // A pixel covers 2 * depth * tan(fov / 2) / viewport height metres: at depth 10 with the default
  // view that is 0.012, so a 32-pixel label becomes about 0.38 m high there and keeps its size on
  // screen.
  const float scale = wt.sizeInPixels ? 2.f * depth * view.tanHalfFovY / view.viewportHeight : wt.size / 64.f;
  std::vector<GlyphQuad> glyphs;
  const float width = font.layout(wt.text, px, glyphs);
  Vec4 outline = wt.outlineColour;
  outline.w *= wt.colour.w;  // a fading label fades its outline too
  const Vec4 params(kText, outlineEdge(font, wt.outline), 0.f, 0.f);
  const LabelAxes axes = labelAxes(wt.faceCamera, wt.rotation, view.right, view.up);
  for (const GlyphQuad& g : glyphs) {
    float x0 = (g.x0 - width * 0.5f) * scale, x1 = (g.x1 - width * 0.5f) * scale;
    float yTop = -g.y0 * scale, yBottom = -g.y1 * scale;  // layout y runs down, world y up
    const Vec3 c[4] = {wt.position + axes.right * x0 + axes.up * yBottom,
                       wt.position + axes.right * x1 + axes.up * yBottom,
                       wt.position + axes.right * x1 + axes.up * yTop, wt.position + axes.right * x0 + axes.up * yTop};
    const Vec2 uv[4] = {{g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, {g.u0, g.v0}};
    quad(out, c, uv, wt.colour, outline, params);
  }
}

void addWorldImage(std::vector<OverlayVertex>& out, const draw::WorldImage& im, const SpriteAtlas& sprites,
                   const OverlayView& view) {
  const int s = sprites.find(im.sprite);
  if (s < 0 || im.size.x == 0.f || im.size.y == 0.f) return;
  const auto corners = labelCorners(im.position, im.size, labelAxes(im.faceCamera, im.rotation, view.right, view.up));
  const Vec3 c[4] = {corners[0], corners[1], corners[2], corners[3]};
  Vec2 uv[4];
  spriteUv(sprites, s, uv);
  quad(out, c, uv, im.colour, im.colour, Vec4(kSprite, 0.f, 0.f, 0.f));
}

void addUi(std::vector<OverlayVertex>& out, const std::vector<draw::UiItem>& items, const Font& font,
           const SpriteAtlas& sprites) {
  std::vector<GlyphQuad> glyphs;
  for (const draw::UiItem& item : items) {
    if (const auto* r = std::get_if<draw::UiRect>(&item)) {
      const Vec2 a = r->position, b = r->position + r->size, h = r->size * 0.5f;
      const Vec3 c[4] = {{a.x, b.y, 0}, {b.x, b.y, 0}, {b.x, a.y, 0}, {a.x, a.y, 0}};
      // A radius larger than half the shorter side would turn the corner test inside out; 30 on a
      // 100 x 40 box becomes 20.
      const float radius = std::min({r->cornerRadius, h.x, h.y});
      if (radius > 0.f) {
        // Texture coordinates carry the pixel offset from the centre for the corner test.
        const Vec2 uv[4] = {{-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}, {-h.x, -h.y}};
        quad(out, c, uv, r->colour, r->colour, Vec4(kRounded, h.x, h.y, radius));
      } else {
        quad(out, c, kNoUv, r->colour, r->colour, Vec4(kFlat));
      }
    } else if (const auto* im = std::get_if<draw::UiImage>(&item)) {
      const int s = sprites.find(im->sprite);
      if (s < 0) continue;
      const Vec2 a = im->position, b = im->position + im->size;
      const Vec3 c[4] = {{a.x, b.y, 0}, {b.x, b.y, 0}, {b.x, a.y, 0}, {a.x, a.y, 0}};
      Vec2 uv[4];
      spriteUv(sprites, s, uv);
      quad(out, c, uv, im->colour, im->colour, Vec4(kSprite, 0.f, 0.f, 0.f));
    } else if (const auto* t = std::get_if<draw::UiText>(&item)) {
      if (!font.loaded() || t->text.empty()) continue;
      glyphs.clear();
      const float width = font.layout(t->text, t->size, glyphs);
      // Centred text starts half its width left of the position and right-aligned text a full
      // width; layout() already centres it vertically.
      const float x = t->position.x - (t->align == draw::Align::Centre  ? width * 0.5f
                                       : t->align == draw::Align::Right ? width
                                                                        : 0.f);
      const float y = t->position.y;
      Vec4 outline = t->outlineColour;
      outline.w *= t->colour.w;
      const Vec4 params(kText, outlineEdge(font, t->outline), 0.f, 0.f);
      for (const GlyphQuad& g : glyphs) {
        const Vec3 c[4] = {
            {x + g.x0, y + g.y1, 0}, {x + g.x1, y + g.y1, 0}, {x + g.x1, y + g.y0, 0}, {x + g.x0, y + g.y0, 0}};
        const Vec2 uv[4] = {{g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, {g.u0, g.v0}};
        quad(out, c, uv, t->colour, outline, params);
      }
    }
  }
}

}  // namespace bm::render
