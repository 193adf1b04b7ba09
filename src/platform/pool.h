#pragma once
// Memory for engine objects (scene objects and components), from pools of fixed-size blocks,
// one pool per size rounded up to 16 bytes. Objects of one kind made one after another lie side
// by side, so that a walk over many of them (the physics sync over ten thousand robots'
// colliders) reads memory in order instead of jumping from one robot's block to the next.
// A freed block is kept for the next object of its size, the lowest first, so that a level
// built after another one keeps that order too; pools never shrink. Each thread has
// its own pools. Sanitizer builds use the ordinary allocator, so that AddressSanitizer still
// sees every use of a freed object.
//
// Blocks are aligned to 16 bytes, or to 64 (a cache line) when asked: scene objects are, so that
// the fields a move writes share one line.
#include <cstddef>

namespace bm {

/// `align` is 16 or 64.
void* poolAllocate(std::size_t size, std::size_t align = 16);
/// `size` and `align` are those the block was asked for with.
void poolFree(void* p, std::size_t size, std::size_t align = 16);

/// A standard allocator on the pools, for the small lists every object keeps (one or a few
/// entries: from the general heap, each would cost a block of 32 bytes or more).
template <class T>
struct PoolAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(poolAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { poolFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace bm
