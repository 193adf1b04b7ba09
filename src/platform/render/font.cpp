/*
 * Bakes a TrueType font once into a greyscale distance-field atlas and then places lines of text
 * from it. Loading reads the file, renders a fixed set of characters at the bake size, packs their
 * bitmaps and records each one's box, texture corners and advance. Layout decodes the text, looks
 * up each glyph and scales those baked figures to the wanted size, so it needs a successful load
 * first and otherwise gives width 0 and no quads.
 */
#include "platform/render/font.h"

#include <stb_truetype.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/install_paths.h"

namespace bm::render {

struct Font::Info {
  stbtt_fontinfo font;
};

namespace {
constexpr int kPadding = 6;                     // baked pixels of distance field around each glyph
constexpr int kOnEdge = 128;                    // texture value on the outline
// The value falls from 128 on the outline to 0 at 6 baked pixels outside it, about 21.3 a pixel,
// so the ramp just fills the padding.
constexpr float kDistScale = 128.f / kPadding;  // texture value per baked pixel of distance
}  // namespace

std::string resolveFontPath(const std::string& override) {
  if (!override.empty()) return override;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("BOTMARCH_FONT"); env && *env) return env;
  if (auto installed = firstExisting(placesBesideExecutable(std::string("fonts/") + kFontFileName))) return *installed;
  return kDefaultFontPath;
}

// A broken sequence stops before the byte that does not continue it, so that byte is decoded
// afresh by the next call.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i++);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0 && c < 0xF8) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

// Defined here, where Info is complete, because the unique_ptr to it needs the full type to delete
// it.
Font::Font() = default;
Font::~Font() = default;

Result<> Font::load(const std::string& path) {
  // Emptying the pixels first makes loaded() false, so a failed reload does not keep the old font.
  glyphs_.clear();
  pixels_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return refusal("cannot open the font file " + path);
  // stb_truetype's font info points into these bytes, and layout still reads kerning through it,
  // so they stay for the font's lifetime.
  fontData_.assign(std::istreambuf_iterator<char>(in), {});
  info_ = std::make_unique<Info>();
  if (fontData_.empty() ||
      !stbtt_InitFont(&info_->font, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0)))
    return refusal("not a TrueType font: " + path);
  stbtt_fontinfo* f = &info_->font;
  scale_ = stbtt_ScaleForPixelHeight(f, bakeSize_);
  int x0, y0, x1, y1;
  capMiddle_ =
      stbtt_GetCodepointBox(f, 'H', &x0, &y0, &x1, &y1) ? 0.5f * static_cast<float>(y1) * scale_ : 0.35f * bakeSize_;
  // With the bake at 48 pixels this is about 4.0, so an outline of 0.08 of the line height spans
  // about 0.32 of the texture's range.
  distPerLine_ = kDistScale / 255.f * bakeSize_;

  // ASCII, Latin-1 and a few signs the game shows (multiplication, division, minus, arrows).
  std::vector<uint32_t> codepoints;
  for (uint32_t c = 32; c < 127; ++c) codepoints.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) codepoints.push_back(c);
  for (uint32_t c : {0x2212u, 0x2190u, 0x2192u, 0x2026u, 0x2022u, 0xFFFDu}) codepoints.push_back(c);

  struct Bitmap {
    uint32_t cp;
    unsigned char* data;
    int w, h, xoff, yoff;
  };
  std::vector<Bitmap> bitmaps;
  for (uint32_t cp : codepoints) {
    int index = stbtt_FindGlyphIndex(f, static_cast<int>(cp));
    // Index 0 means the font lacks the character; leaving it out lets find fall back to '?'.
    if (index == 0 && cp != 32) continue;
    // The zero sizes matter: a blank glyph such as the space gets no bitmap, and packing still
    // reads its width and height.
    Bitmap b{cp, nullptr, 0, 0, 0, 0};
    b.data = stbtt_GetGlyphSDF(f, scale_, index, kPadding, kOnEdge, kDistScale, &b.w, &b.h, &b.xoff, &b.yoff);
    bitmaps.push_back(b);
    int advance, lsb;
    stbtt_GetGlyphHMetrics(f, index, &advance, &lsb);
    glyphs_[cp] = Glyph{0, 0, 0, 0, 0, 0, 0, 0, static_cast<float>(advance) * scale_, index};
  }

  // Shelf packing into a 1024-wide atlas.
  width_ = 1024;
  int x = 1, y = 1, shelf = 0;
  std::vector<std::pair<int, int>> place(bitmaps.size());
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    // At x = 990 a glyph 40 wide would need 1031 columns, so it opens a new shelf below the
    // tallest glyph of this one.
    if (x + bitmaps[i].w + 1 > width_) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    place[i] = {x, y};
    x += bitmaps[i].w + 1;
    shelf = std::max(shelf, bitmaps[i].h);
  }
  height_ = 1;
  while (height_ < y + shelf + 1) height_ *= 2;
  pixels_.assign(static_cast<size_t>(width_ * height_), 0);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    auto [px, py] = place[i];
    for (int r = 0; r < b.h; ++r)
      for (int c = 0; c < b.w; ++c) pixels_[static_cast<size_t>((py + r) * width_ + px + c)] = b.data[r * b.w + c];
    Glyph& g = glyphs_[b.cp];
    if (b.data) {
      g.x0 = static_cast<float>(b.xoff);
      g.y0 = static_cast<float>(b.yoff);
      g.x1 = static_cast<float>(b.xoff + b.w);
      g.y1 = static_cast<float>(b.yoff + b.h);
      g.u0 = static_cast<float>(px) / static_cast<float>(width_);
      g.v0 = static_cast<float>(py) / static_cast<float>(height_);
      g.u1 = static_cast<float>(px + b.w) / static_cast<float>(width_);
      g.v1 = static_cast<float>(py + b.h) / static_cast<float>(height_);
      stbtt_FreeSDF(b.data, nullptr);
    }
  }
  // The atlas has pixels even with no glyphs, so they are cleared to keep loaded() false.
  if (glyphs_.empty()) {
    pixels_.clear();
    return refusal("the font has no usable glyphs: " + path);
  }
  return {};
}

const Font::Glyph* Font::find(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it == glyphs_.end()) it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

float Font::layout(std::string_view utf8, float size, std::vector<GlyphQuad>& out) const {
  if (!loaded()) return 0.f;
  const float k = size / bakeSize_;
  float pen = 0.f;
  int previous = -1;
  for (size_t i = 0; i < utf8.size();) {
    const Glyph* g = find(nextCodepoint(utf8, i));
    if (!g) continue;
    // Kerning comes in font units: scale_ takes it to baked pixels and k to the requested size.
    if (previous >= 0)
      pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&info_->font, previous, g->index)) * scale_ * k;
    // Glyphs without a box, like the space, only move the pen.
    if (g->x1 > g->x0)
      out.push_back({pen + g->x0 * k, (g->y0 + capMiddle_) * k, pen + g->x1 * k, (g->y1 + capMiddle_) * k, g->u0, g->v0,
                     g->u1, g->v1});
    pen += g->advance * k;
    previous = g->index;
  }
  return pen;
}

float Font::width(std::string_view utf8, float size) const {
  std::vector<GlyphQuad> scratch;
  return layout(utf8, size, scratch);
}

}  // namespace bm::render
