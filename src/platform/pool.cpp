#include "platform/pool.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace bm {

#ifdef BOTMARCH_PLAIN_ALLOC
void* poolAllocate(std::size_t size) { return ::operator new(size); }
void poolFree(void* p, std::size_t) { ::operator delete(p); }
#else
namespace {

constexpr std::size_t kGranule = 16;  // the default alignment of new
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct SizeClass {
  // Freed blocks, highest address first, so that the next ones handed out are the lowest:
  // a level built after another one is gone gets its objects side by side again, in the order
  // it makes them. Blocks freed since the last sort sit unsorted at the end until enough have
  // come to be worth a sort.
  std::vector<void*> free;
  std::size_t unsorted = 0;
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

void* poolAllocate(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  const std::size_t index = (size - 1) / kGranule;
  const std::size_t block = (index + 1) * kGranule;
  SizeClass& c = classes()[index];
  if (!c.free.empty()) {
    if (c.unsorted > 16 && c.unsorted * 8 > c.free.size()) {
      std::sort(c.free.begin(), c.free.end(), std::greater<>());
      c.unsorted = 0;
    }
    void* p = c.free.back();
    c.free.pop_back();
    if (c.unsorted > 0) --c.unsorted;
    return p;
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
  c.free.push_back(p);
  ++c.unsorted;
}
#endif

}  // namespace bm
