#include "platform/pool.h"

#include <array>
#include <new>

namespace bm {
namespace {

constexpr std::size_t kGranule = 16;  // the default alignment of new
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* next = nullptr;
  char* end = nullptr;
};

// Chunks are never given back: their blocks may be freed after the thread's pools are gone
// (objects destroyed at exit), so the pools themselves live as long as the process.
std::array<SizeClass, kLargest / kGranule>& classes() {
  thread_local auto* pools = new std::array<SizeClass, kLargest / kGranule>();
  return *pools;
}

}  // namespace

#ifdef BOTMARCH_PLAIN_ALLOC
void* poolAllocate(std::size_t size) { return ::operator new(size); }
void poolFree(void* p, std::size_t) { ::operator delete(p); }
#else
void* poolAllocate(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  const std::size_t index = (size - 1) / kGranule;
  const std::size_t block = (index + 1) * kGranule;
  SizeClass& c = classes()[index];
  if (FreeBlock* f = c.free) {
    c.free = f->next;
    return f;
  }
  if (static_cast<std::size_t>(c.end - c.next) < block) {
    c.next = static_cast<char*>(::operator new(kChunkBytes));
    c.end = c.next + kChunkBytes;
  }
  void* p = c.next;
  c.next += block;
  return p;
}

void poolFree(void* p, std::size_t size) {
  if (!p) return;
  if (size == 0 || size > kLargest) {
    ::operator delete(p);
    return;
  }
  SizeClass& c = classes()[(size - 1) / kGranule];
  c.free = new (p) FreeBlock{c.free};
}
#endif

}  // namespace bm
