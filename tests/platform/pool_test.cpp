// The engine's object pools: blocks of every size keep what is written into them while
// others of their own and other sizes come and go, and are aligned as asked (16 or 64 bytes).
#include "platform/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace bm {
namespace {

struct Block {
  unsigned char* p;
  std::size_t size;
  std::size_t align;
  unsigned char fill;
};

void write(const Block& b) { std::memset(b.p, b.fill, b.size); }
bool intact(const Block& b) {
  for (std::size_t i = 0; i < b.size; ++i)
    if (b.p[i] != b.fill) return false;
  return true;
}

TEST(PoolTest, BlocksOfManySizesKeepTheirContentsWhileOthersComeAndGo) {
  // Sizes either side of the pools' steps and of the largest pooled size.
  const std::size_t kSizes[] = {1, 15, 16, 17, 200, 312, 1008, 1024, 1025, 5000};
  std::vector<Block> live;
  unsigned char fill = 1;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 400; ++i) {
      const std::size_t size = kSizes[static_cast<std::size_t>(i * 7 + round) % std::size(kSizes)];
      const std::size_t align = i % 3 == 1 ? 64 : 16;
      Block b{static_cast<unsigned char*>(poolAllocate(size, align)), size, align, fill++};
      if (fill == 0) fill = 1;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % align, 0u) << "size " << size << ", alignment " << align;
      write(b);
      live.push_back(b);
    }
    // Free every third block: the next round takes their places.
    std::vector<Block> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      ASSERT_TRUE(intact(live[i])) << "block " << i << " of size " << live[i].size << ", round " << round;
      if (i % 3 == 0)
        poolFree(live[i].p, live[i].size, live[i].align);
      else
        kept.push_back(live[i]);
    }
    live.swap(kept);
  }
  for (const Block& b : live) {
    EXPECT_TRUE(intact(b)) << "size " << b.size;
    poolFree(b.p, b.size, b.align);
  }
}

#ifndef BOTMARCH_PLAIN_ALLOC
TEST(PoolTest, FreedBlocksComeBackLowestFirstOnceEnoughAreFreed) {
  // A size of its own (no other test or object uses 688 bytes), so that only these blocks are in
  // its pool. Freed in a scrambled order, as a teardown frees a level's objects, they come back
  // lowest address first, every one of them.
  constexpr std::size_t kSize = 688;
  std::vector<void*> blocks;
  for (int i = 0; i < 300; ++i) blocks.push_back(poolAllocate(kSize));
  std::vector<void*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end(), std::less<>());
  for (std::size_t i = 0; i < blocks.size(); ++i) poolFree(blocks[(i * 7) % blocks.size()], kSize);
  for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(poolAllocate(kSize), sorted[i]) << "block " << i;
  // A few freed since: the latest first, as a block just freed is the likeliest in cache; then
  // the sorted rest.
  poolFree(sorted[5], kSize);
  poolFree(sorted[2], kSize);
  EXPECT_EQ(poolAllocate(kSize), sorted[2]);
  EXPECT_EQ(poolAllocate(kSize), sorted[5]);
  for (void* p : sorted) poolFree(p, kSize);
}
#endif

}  // namespace
}  // namespace bm
