#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

/// A reference to a block of the pool: its offset in the data area, 0 for none.
using PoolRef = uint32_t;

/// Faults that tests inject into the pool, as into the DOS calls: a request is
/// refused, or the largest-free query reports less than there is.
struct PoolFaults {
  uint32_t requests = 0;          ///< pool_allocate calls so far
  uint32_t refused = 0;           ///< requests the fault refused
  uint32_t refuse_at = 0;         ///< the request number refused; 0 for none
  bool persistent = false;        ///< every request after `refuse_at` is refused too
  uint32_t largest_free_cap = 0;  ///< not 0: pool_largest_free reports at most this
};

/// The bytes of the data area, taken once at the largest size the pool may grow
/// to and never moved, so that references into the pool stay valid while it
/// grows; the host commits a page only when it is first touched.
struct AreaBytes {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t length = 0;  ///< bytes of the area in use
  uint8_t* data() const { return bytes.get(); }
  uint32_t size() const { return length; }
};

/// The one heap: a first-fit pool over a region of the data area. Every block
/// has a 4-byte header holding its size (header included) with bit 0 set while
/// the block is in use; free blocks are chained in address order through their
/// first payload word. Sizes are kept in multiples of 4, so blocks stay aligned.
/// A pool whose `limit` passes its size grows at its end, in steps of
/// kPoolGrowthStep, when no free block can serve a request.
struct MemoryPool {
  AreaBytes data;           ///< the whole data area; offsets index it
  uint32_t start = 0;       ///< first byte of the pool region
  uint32_t size = 0;        ///< bytes in the pool region now
  uint32_t limit = 0;       ///< bytes the region may grow to; `size` for a pool that does not grow
  PoolRef first_free = 0;   ///< header offset of the lowest free block, 0 when none
  PoolFaults faults;
};

constexpr uint32_t kPoolGrowthStep = 64 * 1024;

/// Makes the data area `area_bytes` long and sets up the pool over [start,
/// start + size); with `limit` above `size` the pool may grow to `limit` bytes
/// (the area with it).
void pool_init(MemoryPool& pool, uint32_t area_bytes, uint32_t start, uint32_t size, uint32_t limit = 0);

/// Takes the first free block that holds n bytes plus its header, growing the
/// pool when it may and must; 0 when none can. The block's bytes are zero, or
/// without `zeroed` as the pool's last user left them (a buffer that is always
/// filled before it is read, which need not pay for zeroing).
PoolRef pool_allocate(MemoryPool& pool, uint32_t n, bool zeroed = true);

/// Gives a block back and merges it with free neighbours on either side.
void pool_release(MemoryPool& pool, PoolRef block);

/// Size of the largest block the pool can hand out now, header included,
/// counting what growth can still add to its last block; 0 when nothing is free.
uint32_t pool_largest_free(const MemoryPool& pool);

/// Keeps the first n bytes of a block and releases the tail when more than 6 bytes would be freed.
void pool_shrink(MemoryPool& pool, PoolRef block, uint32_t n);

/// Bytes a block can hold (its size without the header).
uint32_t pool_block_capacity(const MemoryPool& pool, PoolRef block);

/// Total of all free blocks, headers included (for tests and leak checks).
uint32_t pool_free_total(const MemoryPool& pool);

/// Walks every block from the region's start: true when the blocks tile the
/// region exactly, no two free blocks are neighbours and the free chain holds
/// exactly the free blocks in address order; `used` gets the blocks in use.
/// For tests and leak checks.
bool pool_walk(const MemoryPool& pool, std::vector<PoolRef>& used);

/// Makes the nth request from now (1 is the next) fail, and with `persistent`
/// every later one too; 0 disarms. The counts stay.
void pool_inject_fault(MemoryPool& pool, uint32_t nth, bool persistent = false);
/// Makes pool_largest_free report at most `bytes` (0 lifts the cap); allocation is unchanged.
void pool_cap_largest_free(MemoryPool& pool, uint32_t bytes);

/// The record of type T that lives in a block. Pool records are trivially copyable
/// and need no more than 4-byte alignment.
template <typename T>
T& pool_record(MemoryPool& pool, PoolRef block) {
  static_assert(alignof(T) <= 4, "pool records are 4-byte aligned");
  return *reinterpret_cast<T*>(pool.data.data() + block);
}
template <typename T>
const T& pool_record(const MemoryPool& pool, PoolRef block) {
  static_assert(alignof(T) <= 4, "pool records are 4-byte aligned");
  return *reinterpret_cast<const T*>(pool.data.data() + block);
}

/// Takes a block for one T, value-initialised; 0 when the pool is exhausted.
template <typename T>
PoolRef pool_new(MemoryPool& pool) {
  PoolRef block = pool_allocate(pool, sizeof(T));
  if (block != 0) new (pool.data.data() + block) T{};
  return block;
}

/// A 64-bit count kept as two 32-bit halves, so records holding it need only 4-byte alignment.
struct Word64 {
  uint32_t low = 0;
  uint32_t high = 0;
  uint64_t value() const { return (uint64_t{high} << 32) | low; }
  void set(uint64_t v) {
    low = static_cast<uint32_t>(v);
    high = static_cast<uint32_t>(v >> 32);
  }
};
