// The window's real size: the window system's answer wins over SDL's, at SDL's pixel density,
// and the pointer's scale follows it.
#include "platform/window_size.h"

#include <gtest/gtest.h>

namespace bm::test {
namespace {

TEST(WindowGeometry, FollowsTheWindowSystemsOwnSize) {
  struct Case {
    const char* what;
    PixelSize sdlPoints, sdlPixels;
    // Empty means the system could not be asked, which differs from an answer of 0x0; the table
    // expects SDL's pixel size in both cases.
    std::optional<PixelSize> system;
    // Expected size in pixels: the system's answer in points times SDL's pixels per point. In the
    // stale row 2560 / 1280 = 2, so 540x960 becomes 1080x1920.
    PixelSize drawable;
    // In each row these equal sdlPixels / sdlPoints, so a stale SDL size still gives the right
    // ratio.
    float scaleX, scaleY;
  };
  const Case cases[] = {
      {"SDL is right", {540, 960}, {540, 960}, PixelSize{540, 960}, {540, 960}, 1.f, 1.f},
      {"full screen asked for, no window manager: the window kept its size",
       {1280, 1024},
       {1280, 1024},
       PixelSize{540, 960},
       {540, 960},
       1.f,
       1.f},
      {"a screen of two pixels a point", {540, 960}, {1080, 1920}, PixelSize{540, 960}, {1080, 1920}, 2.f, 2.f},
      {"two pixels a point, and SDL's size is stale",
       {1280, 1024},
       {2560, 2048},
       PixelSize{540, 960},
       {1080, 1920},
       2.f,
       2.f},
      {"the window system cannot be asked", {1280, 1024}, {2560, 2048}, std::nullopt, {2560, 2048}, 2.f, 2.f},
      {"a minimised window answers nothing useful", {540, 960}, {540, 960}, PixelSize{0, 0}, {540, 960}, 1.f, 1.f},
  };
  for (const Case& c : cases) {
    // The rows share the checks below, so a failure needs the row's name.
    SCOPED_TRACE(c.what);
    const WindowGeometry g = windowGeometry(c.sdlPoints, c.sdlPixels, c.system);
    EXPECT_EQ(g.drawable, c.drawable) << g.drawable.width << "x" << g.drawable.height;
    EXPECT_FLOAT_EQ(g.pointScaleX, c.scaleX);
    EXPECT_FLOAT_EQ(g.pointScaleY, c.scaleY);
  }
}

}  // namespace
}  // namespace bm::test
