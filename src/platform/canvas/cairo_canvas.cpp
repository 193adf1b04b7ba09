// The 2D canvas on cairo: an image surface in memory, written out as PNG bytes.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/canvas2d.h"

namespace bm {

namespace {

void setColour(cairo_t* cr, const Vec4& c) { cairo_set_source_rgba(cr, c.x, c.y, c.z, c.w); }

// Everything is drawn through the one context `cr_`, which keeps its settings from call to call.
// Each drawing call sets the colour and line width it uses, and leaves an empty path, no dash and
// round caps for the next.
class CairoCanvas final : public Canvas2D {
 public:
  CairoCanvas(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    ++live_;
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  }
  ~CairoCanvas() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    // With no canvas left, cairo's font caches and fontconfig's configuration go too (both
    // come back on the next text drawn): a picture leaves nothing behind for a leak checker.
    if (--live_ == 0) {
      // Needs every cairo object gone, hence after both destroys. It comes before `FcFini` because
      // cairo's font caches hold fontconfig objects.
      cairo_debug_reset_static_data();
      FcFini();
    }
  }
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  int width() const override { return cairo_image_surface_get_width(surface_); }
  int height() const override { return cairo_image_surface_get_height(surface_); }

  void clear(const Vec4& color) override {
    cairo_save(cr_);
    // SOURCE replaces the pixels, alpha included; the default operator would blend a translucent
    // colour over the old picture. The save and restore keep this to the one paint.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColour(cr_, color);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  void polygon(const std::vector<Vec2>& points, const Vec4& fill, const Vec4& outline, float outlineWidth) override {
    if (points.size() < 3) return;
    path(points);
    // Closing gives the outline a join at the first point instead of two line ends.
    cairo_close_path(cr_);
    finish(fill, outline, outlineWidth);
  }

  void circle(const Vec2& centre, float radius, const Vec4& fill, const Vec4& outline, float outlineWidth) override {
    // With a current point left over, `cairo_arc` would first draw a line from it to the start of
    // the circle.
    cairo_new_path(cr_);
    cairo_arc(cr_, centre.x, centre.y, std::max(radius, 0.f), 0.0, 2.0 * M_PI);
    finish(fill, outline, outlineWidth);
  }

  void polyline(const std::vector<Vec2>& points, float width, const Vec4& color, float dash, bool roundEnds) override {
    if (points.size() < 2) return;
    path(points);
    cairo_set_line_width(cr_, width);
    // Cairo caps each dash, not just the ends of the line: with `dash` 10 and `width` 4, round
    // caps make dashes 14 long with gaps of 6, while butt caps keep both at 10.
    cairo_set_line_cap(cr_, roundEnds ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    const double dashes[] = {dash, dash};
    // A count of 0 turns dashing off. Passing two zero lengths instead would put the context into
    // an error state.
    cairo_set_dash(cr_, dashes, dash > 0.f ? 2 : 0, 0.0);
    setColour(cr_, color);
    cairo_stroke(cr_);
    // Outlines and text halos set neither dash nor cap, so both go back to the defaults here.
    cairo_set_dash(cr_, nullptr, 0, 0.0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  }

  void text(const Vec2& at, const std::string& text, const TextStyle& style) override {
    font(style);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    double x = at.x;
    // With an advance of 40 and `at.x` 100, centred text starts at 80 and right-aligned text at
    // 60.
    if (style.align == TextAlign::Center) x -= e.x_advance / 2.0;
    if (style.align == TextAlign::Right) x -= e.x_advance;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x, at.y);
    cairo_text_path(cr_, text.c_str());
    if (style.halo.w > 0.f) {
      // A stroke is centred on the letter's edge and the fill then covers its inner half, so a
      // `haloWidth` of 3 is stroked 6 wide to show 3 outside.
      cairo_set_line_width(cr_, style.haloWidth * 2.f);
      setColour(cr_, style.halo);
      cairo_stroke_preserve(cr_);
    }
    setColour(cr_, style.color);
    cairo_fill(cr_);
  }

  float textWidth(const std::string& text, const TextStyle& style) override {
    font(style);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    return static_cast<float>(e.x_advance);
  }

  Result<std::string> png() override {
    cairo_surface_flush(surface_);
    std::string bytes;
    // Cairo hands over the file in pieces, so each is appended. The lambda captures nothing, as it
    // must to pass as a C callback; the string travels through the `void*`.
    auto append = [](void* out, const unsigned char* data, unsigned int length) {
      static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    };
    cairo_status_t s = cairo_surface_write_to_png_stream(surface_, append, &bytes);
    if (s != CAIRO_STATUS_SUCCESS)
      return Error{"picture", "", std::string("cannot make the PNG (") + cairo_status_to_string(s) + ")"};
    return bytes;
  }

 private:
  // Needs at least one point; the callers' size checks see to that.
  void path(const std::vector<Vec2>& points) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  }
  // The outline goes over the fill: at a width of 4, its inner 2 pixels cover the shape's edge.
  // Both draws preserve the path, so it is dropped at the end even when neither ran.
  void finish(const Vec4& fill, const Vec4& outline, float outlineWidth) {
    if (fill.w > 0.f) {
      setColour(cr_, fill);
      cairo_fill_preserve(cr_);
    }
    if (outline.w > 0.f && outlineWidth > 0.f) {
      cairo_set_line_width(cr_, outlineWidth);
      setColour(cr_, outline);
      cairo_stroke_preserve(cr_);
    }
    cairo_new_path(cr_);
  }
  void font(const TextStyle& style) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, style.size);
  }

  static inline int live_ = 0;  // canvases in being
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace

std::unique_ptr<Canvas2D> makeCanvas(int width, int height) { return std::make_unique<CairoCanvas>(width, height); }

// The caller keeps `x` and `y` inside the picture. In one 10 wide, pixel (3, 2) starts at byte (2
// * 10 + 3) * 4 = 92.
Vec4 Picture::at(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return Vec4(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.f;
}

Result<Picture> readPng(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns an error surface, not null, so the status is read from it before it
  // is released.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::string reason = cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return Error{path, "", "cannot read the PNG (" + reason + ")"};
  }
  cairo_surface_flush(s);
  Picture p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const cairo_format_t format = cairo_image_surface_get_format(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Native-endian 32-bit pixels, alpha premultiplied (ARGB32) or opaque (RGB24).
      uint32_t v;
      // Source rows are `stride` bytes apart, while the rows of `rgba` are packed.
      std::memcpy(&v, data + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4, 4);
      // The top byte of an RGB24 pixel is undefined, so alpha is set to 255 there.
      uint32_t a = format == CAIRO_FORMAT_ARGB32 ? v >> 24 : 255u;
      // Undoes the premultiplying, rounded to nearest: colour 64 at alpha 128 gives (64 * 255 +
      // 64) / 128 = 128. Alpha 0 gives 0 rather than a division by zero, and the cap stops a
      // colour above its alpha from wrapping round in a byte.
      auto un = [a](uint32_t c) { return static_cast<uint8_t>(a ? std::min(255u, (c * 255u + a / 2) / a) : 0u); };
      uint8_t* out = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
      out[0] = un((v >> 16) & 0xff);
      out[1] = un((v >> 8) & 0xff);
      out[2] = un(v & 0xff);
      out[3] = static_cast<uint8_t>(a);
    }
  cairo_surface_destroy(s);
  return p;
}

}  // namespace bm
