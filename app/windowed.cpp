#include "windowed.h"

#include <cstdio>

namespace bm {

#if 1  // replaced by the window front end below once it lands
int runWindowed(const Options&) {
  std::fputs("botmarch: this build has no window support; run with --headless\n", stderr);
  return 1;
}
#endif

}  // namespace bm
