#include "core/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A pool over a region of exactly `size` bytes, starting past a few static bytes as the data area does.
MemoryPool make_pool(uint32_t size) {
  MemoryPool pool;
  pool_init(pool, 16 + size, 16, size);
  return pool;
}

TEST(MemoryPool, FirstFitSplitsAndCountsTheHeader) {
  MemoryPool pool = make_pool(1000);
  EXPECT_EQ(pool_largest_free(pool), 1000u);
  PoolRef a = pool_allocate(pool, 100);
  PoolRef b = pool_allocate(pool, 100);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a, 16u + 4u);  // the first block starts at the region, its payload after the header
  EXPECT_EQ(b, a + 104u);
  EXPECT_EQ(pool_largest_free(pool), 1000u - 2 * 104u);
  pool_release(pool, a);
  // First fit: the freed hole at the start is taken again before the tail.
  EXPECT_EQ(pool_allocate(pool, 50), a);
}

// A pool that may grow takes whole steps at its end when no block serves a
// request, never moves, counts growth in its largest block, stops at its limit
// and hands out zeroed bytes.
TEST(MemoryPool, GrowsInWholeStepsUpToItsLimitWithoutMoving) {
  MemoryPool pool;
  pool_init(pool, 16 + 1000, 16, 1000, 1000 + 3 * kPoolGrowthStep);
  uint8_t* area = pool.data.data();
  PoolRef a = pool_allocate(pool, 900);
  ASSERT_NE(a, 0u);
  std::memset(area + a, 0xAB, 900);
  EXPECT_EQ(pool_largest_free(pool), 96u + 3 * kPoolGrowthStep);  // the free tail and all growth can give
  PoolRef b = pool_allocate(pool, kPoolGrowthStep);  // 96 free at the end and one step make room
  ASSERT_NE(b, 0u);
  EXPECT_EQ(b, a + 904u);
  EXPECT_EQ(pool.size, 1000u + kPoolGrowthStep);
  EXPECT_EQ(pool.data.size(), 16u + pool.size);
  EXPECT_EQ(pool.data.data(), area);
  EXPECT_EQ(area[a + 899], 0xAB);
  std::vector<PoolRef> used;
  EXPECT_TRUE(pool_walk(pool, used));
  EXPECT_EQ(used, (std::vector<PoolRef>{a, b}));
  EXPECT_EQ(pool_allocate(pool, 3 * kPoolGrowthStep), 0u);  // past the limit
  EXPECT_EQ(pool.size, 1000u + kPoolGrowthStep);
  PoolRef c = pool_allocate(pool, 2 * kPoolGrowthStep - 100);  // what is left fits
  ASSERT_NE(c, 0u);
  EXPECT_EQ(pool.size, pool.limit);
  pool_release(pool, a);
  PoolRef again = pool_allocate(pool, 900);
  ASSERT_EQ(again, a);
  EXPECT_EQ(std::count(area + a, area + a + 900, 0), 900);
  // A pool without a limit above its size never grows.
  MemoryPool fixed = make_pool(1000);
  EXPECT_EQ(pool_allocate(fixed, 1000), 0u);
  EXPECT_EQ(fixed.size, 1000u);
}

TEST(MemoryPool, HandsOutWholeBlockWhenSixBytesOrFewerWouldRemain) {
  MemoryPool pool = make_pool(112);
  PoolRef a = pool_allocate(pool, 100);  // 104 used, 8 would remain: split
  EXPECT_EQ(pool_largest_free(pool), 8u);
  pool_release(pool, a);
  a = pool_allocate(pool, 104);  // 108 used, 4 would remain: the whole block is handed out
  ASSERT_NE(a, 0u);
  EXPECT_EQ(pool_block_capacity(pool, a), 108u);
  EXPECT_EQ(pool_largest_free(pool), 0u);
  EXPECT_EQ(pool_allocate(pool, 1), 0u);
}

TEST(MemoryPool, ReleaseMergesWithBothNeighbours) {
  MemoryPool pool = make_pool(400);
  PoolRef a = pool_allocate(pool, 96);
  PoolRef b = pool_allocate(pool, 96);
  PoolRef c = pool_allocate(pool, 96);
  PoolRef d = pool_allocate(pool, 96);
  ASSERT_NE(d, 0u);
  pool_release(pool, a);
  pool_release(pool, c);
  EXPECT_EQ(pool_largest_free(pool), 100u);
  pool_release(pool, b);  // joins a and c into one block
  EXPECT_EQ(pool_largest_free(pool), 300u);
  pool_release(pool, d);
  EXPECT_EQ(pool_largest_free(pool), 400u);
  EXPECT_EQ(pool_free_total(pool), 400u);
}

TEST(MemoryPool, ShrinkReleasesTheTailOnlyWhenMoreThanSixBytesWouldBeFreed) {
  MemoryPool pool = make_pool(1000);
  PoolRef a = pool_allocate(pool, 500);
  PoolRef b = pool_allocate(pool, 100);
  pool_shrink(pool, a, 498);  // 500 -> 500: nothing to free
  EXPECT_EQ(pool_block_capacity(pool, a), 500u);
  pool_shrink(pool, a, 100);
  EXPECT_EQ(pool_block_capacity(pool, a), 100u);
  EXPECT_EQ(pool_allocate(pool, 396), a + 104u);  // the released tail sits between a and b
  EXPECT_NE(b, 0u);
}

TEST(MemoryPool, RefusesWhatDoesNotFit) {
  MemoryPool pool = make_pool(64);
  EXPECT_EQ(pool_allocate(pool, 61), 0u);
  EXPECT_EQ(pool_allocate(pool, 0xFFFFFFFFu), 0u);
  EXPECT_NE(pool_allocate(pool, 60), 0u);
}

// Random allocation and release against a model of which bytes are in use: blocks
// never overlap, stay inside the region and aligned, and all memory comes back.
TEST(MemoryPool, RandomTrafficKeepsBlocksDisjointAndReturnsEverything) {
  MemoryPool pool = make_pool(20000);
  std::mt19937 random(7);
  struct Block {
    PoolRef ref;
    uint32_t n;
  };
  std::vector<Block> live;
  std::vector<int> owner(pool.data.size(), -1);
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      uint32_t n = 1 + random() % 300;
      PoolRef ref = pool_allocate(pool, n);
      if (ref == 0) continue;
      ASSERT_EQ(ref % 4, 0u);
      ASSERT_GE(ref, pool.start + 4);
      ASSERT_LE(ref + n, pool.start + pool.size);
      for (uint32_t i = ref - 4; i < ref + n; ++i) {
        ASSERT_EQ(owner[i], -1) << "overlap at step " << step;
        owner[i] = step;
      }
      live.push_back({ref, n});
    } else {
      size_t k = random() % live.size();
      for (uint32_t i = live[k].ref - 4; i < live[k].ref + live[k].n; ++i) owner[i] = -1;
      pool_release(pool, live[k].ref);
      live.erase(live.begin() + static_cast<long>(k));
    }
    // The walk sees exactly the live blocks.
    std::vector<PoolRef> used, want;
    for (const Block& block : live) want.push_back(block.ref);
    std::sort(want.begin(), want.end());
    ASSERT_TRUE(pool_walk(pool, used)) << "step " << step;
    ASSERT_EQ(used, want) << "step " << step;
  }
  for (const Block& block : live) pool_release(pool, block.ref);
  EXPECT_EQ(pool_largest_free(pool), 20000u);
}

// A walk must notice a damaged pool, or the sweeps' check of it proves nothing.
TEST(MemoryPool, WalkRefusesADamagedPool) {
  struct Case {
    const char* damage;
    uint32_t offset_from_b;  // header word of b, or its first payload word (the free link)
    uint32_t value;
  };
  for (const Case& c : {Case{"size past the region", 0, 4000 | 1}, Case{"size not a multiple of 4", 0, 106 | 1},
                        Case{"a used block marked free", 0, 104}, Case{"a free link out of order", 4, 16}}) {
    MemoryPool pool = make_pool(1000);
    PoolRef a = pool_allocate(pool, 100);
    PoolRef b = pool_allocate(pool, 100);
    std::vector<PoolRef> used;
    ASSERT_TRUE(pool_walk(pool, used));
    EXPECT_EQ(used, (std::vector<PoolRef>{a, b}));
    if (c.offset_from_b == 4) pool_release(pool, b);  // b is free: damage its link
    std::memcpy(pool.data.data() + b - 4 + c.offset_from_b, &c.value, 4);
    EXPECT_FALSE(pool_walk(pool, used)) << c.damage;
  }
}

TEST(MemoryPool, InjectedFaultsRefuseTheNthRequest) {
  MemoryPool pool = make_pool(1000);
  pool_allocate(pool, 10);
  pool_inject_fault(pool, 2);  // counted from now: the second request after this one
  EXPECT_NE(pool_allocate(pool, 10), 0u);
  EXPECT_EQ(pool_allocate(pool, 10), 0u);
  EXPECT_NE(pool_allocate(pool, 10), 0u);  // one-shot
  pool_inject_fault(pool, 1, true);
  EXPECT_EQ(pool_allocate(pool, 10), 0u);
  EXPECT_EQ(pool_allocate(pool, 10), 0u);  // persistent
  pool_inject_fault(pool, 0);
  EXPECT_NE(pool_allocate(pool, 10), 0u);
  EXPECT_EQ(pool.faults.requests, 7u);
  EXPECT_EQ(pool.faults.refused, 3u);
  std::vector<PoolRef> used;
  EXPECT_TRUE(pool_walk(pool, used));  // a refused request takes nothing
  EXPECT_EQ(used.size(), 4u);
}

TEST(MemoryPool, TheLargestFreeQueryCanBeMadeToReportLess) {
  MemoryPool pool = make_pool(1000);
  pool_cap_largest_free(pool, 508);
  EXPECT_EQ(pool_largest_free(pool), 508u);
  EXPECT_NE(pool_allocate(pool, 900), 0u);  // allocation still sees the whole pool
  pool_cap_largest_free(pool, 0);
  EXPECT_EQ(pool_largest_free(pool), 96u);
}

}  // namespace
