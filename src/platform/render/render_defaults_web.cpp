// In a browser the page's canvas has the device's pixel ratio. On a screen of two or more
// pixels a CSS pixel (every phone of today) a stair on an edge is half a CSS pixel or less and
// does not show, while the FXAA pass costs most there (four times the pixels of a ratio of 1):
// a browser without a GPU, drawing with its software rasteriser, lost 40 % of its frames to it
// (docs/browser.md). So such screens are drawn without it, straight into the canvas; a screen
// of one pixel a CSS pixel keeps FXAA, where its stairs show.
#include "platform/render/render_defaults.h"

namespace bm::render {

/// From this many pixels a CSS pixel on, edges are drawn as they fall.
constexpr float kDenseScreen = 2.f;

AntiAliasing defaultAntiAliasing(float pixelRatio) {
  return pixelRatio >= kDenseScreen ? AntiAliasing::None : AntiAliasing::Fxaa;
}

}  // namespace bm::render
