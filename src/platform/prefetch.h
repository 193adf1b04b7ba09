#pragma once
// Asking for memory ahead of its use: for walks over scattered objects, where each step's first
// read is otherwise a cache miss that the step waits for. A hint only; it changes no result.

namespace bm {

inline void prefetch(const void* p) {
  if (p) __builtin_prefetch(p);
}

}  // namespace bm
