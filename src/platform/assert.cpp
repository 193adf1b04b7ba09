/*
 * Reports a failed check, then ends the process.
 */
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>

namespace bm {

void assertionFailed(const char* file, int line, const char* condition, const char* message) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", file, line, condition, message);
  // abort() need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace bm
