#pragma once
// Text: a TrueType font baked at start-up into a signed-distance atlas (one greyscale texture),
// so that one bake stays crisp from small UI labels to large world numbers; and line layout.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/result.h"

namespace bm::render {

/// The font's file name, and where the system keeps it on Debian (fonts-dejavu-core).
constexpr const char* kFontFileName = "DejaVuSans-Bold.ttf";
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// Path of the font to use: `override` if not empty, else the BOTMARCH_FONT environment
/// variable if set, else the copy installed with the game (share/botmarch/fonts/ beside the
/// executable, see platform/install_paths.h) if there is one, else kDefaultFontPath.
std::string resolveFontPath(const std::string& override);

/// One glyph quad of a laid-out line, in pixels: x right from the line's start, y down from
/// the middle of the capital letters (so a line centred on y = 0 looks centred).
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class Font {
 public:
  Font();
  ~Font();
  /// Loads and bakes the font; on failure says why, and the font stays empty.
  Result<> load(const std::string& path);
  bool loaded() const { return !pixels_.empty(); }

  /// Lays out one line (UTF-8; unknown characters show as '?') at `size` pixels of line
  /// height. Appends to `out` and returns the line's width in pixels.
  float layout(std::string_view utf8, float size, std::vector<GlyphQuad>& out) const;
  float width(std::string_view utf8, float size) const;

  /// Signed distance units (0..1 texture value) per pixel of line height: used to turn an
  /// outline thickness into a distance threshold.
  float distancePerLineHeight() const { return distPerLine_; }

  int atlasWidth() const { return width_; }
  int atlasHeight() const { return height_; }
  const std::vector<uint8_t>& atlas() const { return pixels_; }

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // bitmap box relative to the pen on the baseline, baked pixels
    float u0, v0, u1, v1;
    float advance;
    int index;  // glyph index for kerning
  };
  const Glyph* find(uint32_t codepoint) const;

  struct Info;
  std::unique_ptr<Info> info_;
  std::vector<uint8_t> fontData_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  float bakeSize_ = 48.f;  // line height of the bake, pixels
  float scale_ = 1.f;      // font units to baked pixels
  float capMiddle_ = 0.f;  // baked pixels above the baseline of the middle of a capital
  float distPerLine_ = 0.f;
};

/// Decodes the next UTF-8 code point at `i` and moves past it; bad bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace bm::render
