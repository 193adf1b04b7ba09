// The desktop smooths edges with FXAA at any pixel density: its pass costs a GPU little, and
// the software rasteriser of a machine without one (llvmpipe) keeps about 60 frames a second
// with it at 540 x 960 on two cores (docs/rendering.md, "Drawing the levels").
#include "platform/render/render_defaults.h"

namespace bm::render {

AntiAliasing defaultAntiAliasing(float) { return AntiAliasing::Fxaa; }

}  // namespace bm::render
