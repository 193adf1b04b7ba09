#include "platform/pool.h"

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <vector>

#include "platform/assert.h"

namespace bm {

#ifdef BOTMARCH_PLAIN_ALLOC
void* poolAllocate(std::size_t size, std::size_t align) { return ::operator new (size, std::align_val_t{align}); }
void poolFree(void* p, std::size_t, std::size_t align) { ::operator delete (p, std::align_val_t{align}); }
#else
namespace {

constexpr std::size_t kGranule = 16;  // the default alignment of new
constexpr std::size_t kLine = 64;     // chunks start on a line: blocks of a multiple of it stay on one
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

// A freed block holds the link to the next free one, so keeping it costs no memory: a level's
// teardown frees tens of thousands of blocks at once, and a list of their addresses beside them
// would be the largest thing it ever made.
struct FreeBlock {
  FreeBlock* next;
};

// Sorts a list by address, lowest first: a merge sort of the links themselves, so that it needs
// no memory either.
FreeBlock* sortByAddress(FreeBlock* list, std::size_t count) {
  if (count < 2) return list;
  FreeBlock* second = list;
  for (std::size_t i = 1; i < count / 2; ++i) second = second->next;
  FreeBlock* rest = second->next;
  second->next = nullptr;
  FreeBlock* a = sortByAddress(list, count / 2);
  FreeBlock* b = sortByAddress(rest, count - count / 2);
  FreeBlock head{nullptr};
  FreeBlock* tail = &head;
  while (a && b) {
    FreeBlock*& lower = std::less<>()(a, b) ? a : b;
    tail->next = lower;
    tail = lower;
    lower = lower->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

struct SizeClass {
  // Freed blocks, lowest address first, so that the next ones handed out are the lowest:
  // a level built after another one is gone gets its objects side by side again, in the order
  // it makes them. Blocks freed since the last sort sit unsorted at the front, the latest
  // first, until enough have come to be worth a sort.
  FreeBlock* free = nullptr;
  std::size_t freeCount = 0;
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

// The size class of a block: its size rounded up to its alignment. Blocks of one class are
// carved one after another from chunks that start on a line, so a class whose size is a
// multiple of a line keeps every block on one.
std::size_t blockSize(std::size_t size, std::size_t align) {
  BM_ASSERT(align == kGranule || align == kLine, "an alignment the pool does not hand out");
  return (size + align - 1) / align * align;
}

}  // namespace

void* poolAllocate(std::size_t size, std::size_t align) {
  if (size == 0 || size > kLargest) return ::operator new (size, std::align_val_t{align});
  const std::size_t block = blockSize(size, align);
  const std::size_t index = block / kGranule - 1;
  SizeClass& c = classes()[index];
  if (c.free) {
    if (c.unsorted > 16 && c.unsorted * 8 > c.freeCount) {
      c.free = sortByAddress(c.free, c.freeCount);
      c.unsorted = 0;
    }
    FreeBlock* p = c.free;
    c.free = p->next;
    --c.freeCount;
    if (c.unsorted > 0) --c.unsorted;
    return p;
  }
  if (static_cast<std::size_t>(c.end - c.next) < block) {
    c.next = static_cast<char*>(::operator new (kChunkBytes, std::align_val_t{kLine}));
    c.end = c.next + kChunkBytes;
  }
  void* p = c.next;
  c.next += block;
  return p;
}

void poolFree(void* p, std::size_t size, std::size_t align) {
  if (!p) return;
  if (size == 0 || size > kLargest) {
    ::operator delete (p, std::align_val_t{align});
    return;
  }
  SizeClass& c = classes()[blockSize(size, align) / kGranule - 1];
  auto* b = static_cast<FreeBlock*>(p);
  b->next = c.free;
  c.free = b;
  ++c.freeCount;
  ++c.unsorted;
}
#endif

}  // namespace bm
