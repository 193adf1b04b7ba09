// The browser's GL: WebGL2 is GLES 3.0. A WebGL 1 context does not know the version queries
// and leaves the version at 0, which the renderer refuses with the version string it has.
#include "platform/render/gl.h"

namespace bm::gl {

bool isEs() { return true; }

int version() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
}

}  // namespace bm::gl
