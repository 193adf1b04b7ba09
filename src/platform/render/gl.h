#pragma once
// OpenGL for the renderer: desktop GL through libepoxy, which finds the entry points of
// whichever context is current; in a browser the GLES 3.0 of WebGL2. The renderer keeps to
// what both have (GLES 3.0 and GL 3.3 core share it) and asks the two questions below where
// they differ; its shaders take their header from the answer. Only the renderer includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace bm::gl {

/// The current context is OpenGL ES (always so in a browser), not desktop OpenGL.
bool isEs();
/// The current context's version as major * 10 + minor: 33 for 3.3, 30 for ES 3.0.
int version();

}  // namespace bm::gl
