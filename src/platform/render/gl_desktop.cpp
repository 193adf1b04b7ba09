// The desktop's GL: libepoxy knows what the current context is.
#include "platform/render/gl.h"

namespace bm::gl {

bool isEs() { return !epoxy_is_desktop_gl(); }

int version() { return epoxy_gl_version(); }

}  // namespace bm::gl
