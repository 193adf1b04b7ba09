#pragma once
// Asking for memory ahead of its use: for walks over scattered objects, where each step's first
// read is otherwise a cache miss that the step waits for. A hint only; it changes no result.

#include <cstddef>

namespace bm {

inline void prefetch(const void* p) {
  if (p) __builtin_prefetch(p);
}

/// Every cache line of the `size` bytes at p: for an object whose fields are read far apart.
inline void prefetch(const void* p, std::size_t size) {
  if (!p) return;
  const char* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(c + at);
  __builtin_prefetch(c + size - 1);
}

}  // namespace bm
