#pragma once
// How the renderer draws where its caller does not say (Renderer::setAntiAliasing): what
// differs by platform, in render_defaults_desktop.cpp and render_defaults_web.cpp.
#include "platform/render/renderer.h"

namespace bm::render {

/// The anti-aliasing for a window of `pixelRatio` drawable pixels a point (in a browser the
/// device pixel ratio: drawable pixels a CSS pixel).
AntiAliasing defaultAntiAliasing(float pixelRatio);

}  // namespace bm::render
