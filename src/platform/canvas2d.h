#pragma once
// A small 2D canvas for pictures drawn without a window or GPU (the level preview): filled and
// outlined shapes, thick lines, text, and the picture as PNG bytes. Coordinates are pixels from
// the top left corner; colours are [r, g, b, a] from 0 to 1. The backend (cairo) lives in
// platform/canvas/ and is linked only where a picture is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_file.h"
#include "platform/math.h"
#include "platform/ui.h"  // TextAlign

namespace bm {

struct TextStyle {
  float size = 12.f;  // pixels
  Vec4 color{0.f, 0.f, 0.f, 1.f};
  TextAlign align = TextAlign::Left;
  bool bold = false;
  /// Drawn under the letters, `haloWidth` pixels wide, when its alpha is above 0: keeps text
  /// readable over any ground.
  Vec4 halo{0.f};
  float haloWidth = 3.f;
};

class Canvas2D {
 public:
  virtual ~Canvas2D() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Fills the whole picture.
  virtual void clear(const Vec4& color) = 0;
  /// A polygon through `points`, filled with `fill` and outlined `outlineWidth` wide (either
  /// skipped when its alpha is 0).
  virtual void polygon(const std::vector<Vec2>& points, const Vec4& fill, const Vec4& outline, float outlineWidth) = 0;
  virtual void circle(const Vec2& centre, float radius, const Vec4& fill, const Vec4& outline, float outlineWidth) = 0;
  /// An open line through `points`, `width` wide, with round joins, and round ends or (with
  /// `roundEnds` false) ends cut square at the first and last point; `dash` > 0 draws it in
  /// dashes of that length.
  virtual void polyline(const std::vector<Vec2>& points, float width, const Vec4& color, float dash = 0.f,
                        bool roundEnds = true) = 0;
  /// One line of text; `at` is the baseline's start, middle or end by the alignment.
  virtual void text(const Vec2& at, const std::string& text, const TextStyle& style) = 0;
  /// The width in pixels `text` takes in `style`.
  virtual float textWidth(const std::string& text, const TextStyle& style) = 0;
  /// The picture as the bytes of a PNG file.
  virtual Result<std::string> png() = 0;
};

/// A canvas of `width` x `height` pixels, transparent black to start with.
std::unique_ptr<Canvas2D> makeCanvas(int width, int height);

/// A picture read back from a PNG file: [r, g, b, a] per pixel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  Vec4 at(int x, int y) const;
};
Result<Picture> readPng(const std::string& path);

}  // namespace bm
