#pragma once
// Asking for memory ahead of its use: for walks over scattered objects, where each step's first
// read is otherwise a cache miss that the step waits for. A hint only; it changes no result.

namespace bm {

inline void prefetch(const void* p) {
  if (p) __builtin_prefetch(p);
}

/// The first `lines` cache lines (of 64 bytes) from p.
inline void prefetchLines(const void* p, int lines) {
  if (!p) return;
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}

}  // namespace bm
