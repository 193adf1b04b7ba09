/*
 * Works out the drawable's pixel size and the factors from window points to pixels, preferring the
 * window system's size when both its sides are above 0.
 */
#include "platform/window_size.h"

#include <cmath>

namespace bm {

WindowGeometry windowGeometry(PixelSize sdlPoints, PixelSize sdlPixels, std::optional<PixelSize> systemPoints) {
  const auto density = [](int pixels, int points) {
    return points > 0 && pixels > 0 ? static_cast<double>(pixels) / points : 1.0;
  };
  const double dx = density(sdlPixels.width, sdlPoints.width), dy = density(sdlPixels.height, sdlPoints.height);
  const bool known = systemPoints && systemPoints->width > 0 && systemPoints->height > 0;
  const PixelSize points = known ? *systemPoints : sdlPoints;
  WindowGeometry g;
  // SDL's 1000 points and 2000 pixels give density 2, so a system width of 800 gives 1600 pixels.
  g.drawable = known ? PixelSize{static_cast<int>(std::lround(points.width * dx)),
                                 static_cast<int>(std::lround(points.height * dy))}
                     : sdlPixels;
  // Divides the rounded drawable, so the window's far edge maps onto the drawable's.
  g.pointScaleX = points.width > 0 ? static_cast<float>(g.drawable.width) / static_cast<float>(points.width) : 1.f;
  g.pointScaleY = points.height > 0 ? static_cast<float>(g.drawable.height) / static_cast<float>(points.height) : 1.f;
  return g;
}

}  // namespace bm
