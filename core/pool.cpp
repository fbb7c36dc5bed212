#include "core/pool.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHeader = 4;
constexpr uint32_t kInUse = 1;

uint32_t read_word(const MemoryPool& pool, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, pool.data.data() + offset, sizeof value);
  return value;
}

void write_word(MemoryPool& pool, uint32_t offset, uint32_t value) {
  std::memcpy(pool.data.data() + offset, &value, sizeof value);
}

// A block is addressed by its payload; its header stands 4 bytes before it.
uint32_t block_size(const MemoryPool& pool, uint32_t header) { return read_word(pool, header) & ~kInUse; }
uint32_t next_free(const MemoryPool& pool, uint32_t header) { return read_word(pool, header + kHeader); }
void set_next_free(MemoryPool& pool, uint32_t header, uint32_t next) { write_word(pool, header + kHeader, next); }

void make_free(MemoryPool& pool, uint32_t header, uint32_t size, uint32_t next) {
  write_word(pool, header, size);
  set_next_free(pool, header, next);
}

// Links a free block in after `previous` (0: at the head) and merges it with both neighbours.
void link_free(MemoryPool& pool, uint32_t previous, uint32_t header, uint32_t size) {
  uint32_t next = previous ? next_free(pool, previous) : pool.first_free;
  if (next != 0 && header + size == next) {
    size += block_size(pool, next);
    next = next_free(pool, next);
  }
  if (previous != 0 && previous + block_size(pool, previous) == header) {
    make_free(pool, previous, block_size(pool, previous) + size, next);
    return;
  }
  make_free(pool, header, size, next);
  if (previous) set_next_free(pool, previous, header);
  else pool.first_free = header;
}

uint32_t round_up(uint32_t n) { return (n + 3u) & ~3u; }

// The free block that ends where the region ends, 0 when the last block is in use.
uint32_t free_tail(const MemoryPool& pool) {
  uint32_t tail = 0;
  for (uint32_t header = pool.first_free; header != 0; header = next_free(pool, header)) tail = header;
  return tail != 0 && tail + block_size(pool, tail) == pool.start + pool.size ? tail : 0;
}

// Takes the first free block of at least `need` bytes, header included, and
// returns its header offset; 0 when none is that large.
uint32_t take_first_fit(MemoryPool& pool, uint32_t need) {
  uint32_t previous = 0;
  for (uint32_t header = pool.first_free; header != 0; previous = header, header = next_free(pool, header)) {
    uint32_t size = block_size(pool, header);
    if (size < need) continue;
    uint32_t next = next_free(pool, header);
    if (size - need > 6) {
      make_free(pool, header + need, size - need, next);
      next = header + need;
      size = need;
    }
    if (previous) set_next_free(pool, previous, next);
    else pool.first_free = next;
    write_word(pool, header, size | kInUse);
    return header;
  }
  return 0;
}

// Adds whole growth steps at the region's end, as many as a block of `need`
// bytes there takes; false when the limit does not allow it.
bool grow_pool(MemoryPool& pool, uint32_t need) {
  uint32_t tail = free_tail(pool);
  uint32_t have = tail != 0 ? block_size(pool, tail) : 0;
  uint32_t room = pool.limit - pool.size;
  if (need - have > room) return false;
  uint32_t steps = (need - have + kPoolGrowthStep - 1) / kPoolGrowthStep;
  uint32_t added = std::min(room, steps * kPoolGrowthStep);
  uint32_t header = pool.start + pool.size;
  pool.size += added;
  pool.data.length += added;
  uint32_t previous = 0;
  for (uint32_t free = pool.first_free; free != 0; free = next_free(pool, free)) previous = free;
  link_free(pool, previous, header, added);
  return true;
}

}  // namespace

void pool_init(MemoryPool& pool, uint32_t area_bytes, uint32_t start, uint32_t size, uint32_t limit) {
  pool.start = round_up(start);
  pool.size = (size - (pool.start - start)) & ~3u;
  pool.limit = limit > size ? (limit - (pool.start - start)) & ~3u : pool.size;
  // Not zeroed: pool_allocate zeroes what it hands out where asked, so untouched pages cost nothing.
  pool.data.bytes.reset(new uint8_t[area_bytes + (pool.limit - pool.size)]);
  pool.data.length = area_bytes;
  pool.first_free = 0;
  if (pool.size < 2 * kHeader) return;
  make_free(pool, pool.start, pool.size, 0);
  pool.first_free = pool.start;
}

PoolRef pool_allocate(MemoryPool& pool, uint32_t n, bool zeroed) {
  PoolFaults& faults = pool.faults;
  ++faults.requests;
  bool refused = faults.refuse_at != 0 && (faults.requests == faults.refuse_at ||
                                           (faults.persistent && faults.requests > faults.refuse_at));
  if (refused) {
    ++faults.refused;
    return 0;
  }
  if (n > pool.limit) return 0;
  uint32_t need = round_up(n == 0 ? 4 : n) + kHeader;
  uint32_t header = take_first_fit(pool, need);
  if (header == 0 && grow_pool(pool, need)) header = take_first_fit(pool, need);
  if (header == 0) return 0;
  if (zeroed) std::memset(pool.data.data() + header + kHeader, 0, block_size(pool, header) - kHeader);
  return header + kHeader;
}

void pool_release(MemoryPool& pool, PoolRef block) {
  if (block == 0) return;
  uint32_t header = block - kHeader;
  uint32_t size = block_size(pool, header);
  uint32_t previous = 0;
  for (uint32_t free = pool.first_free; free != 0 && free < header; free = next_free(pool, free)) previous = free;
  link_free(pool, previous, header, size);
}

uint32_t pool_largest_free(const MemoryPool& pool) {
  uint32_t largest = 0;
  for (uint32_t header = pool.first_free; header != 0; header = next_free(pool, header))
    if (block_size(pool, header) > largest) largest = block_size(pool, header);
  uint32_t tail = free_tail(pool);
  uint32_t grown = (tail != 0 ? block_size(pool, tail) : 0) + (pool.limit - pool.size);
  if (pool.limit > pool.size && grown > largest) largest = grown;
  uint32_t cap = pool.faults.largest_free_cap;
  return cap != 0 && largest > cap ? cap : largest;
}

void pool_shrink(MemoryPool& pool, PoolRef block, uint32_t n) {
  uint32_t header = block - kHeader;
  uint32_t size = block_size(pool, header);
  uint32_t keep = round_up(n == 0 ? 4 : n) + kHeader;
  if (keep >= size || size - keep <= 6) return;
  write_word(pool, header, keep | kInUse);
  uint32_t tail = header + keep;
  write_word(pool, tail, (size - keep) | kInUse);
  pool_release(pool, tail + kHeader);
}

uint32_t pool_block_capacity(const MemoryPool& pool, PoolRef block) {
  return block_size(pool, block - kHeader) - kHeader;
}

uint32_t pool_free_total(const MemoryPool& pool) {
  uint32_t total = 0;
  for (uint32_t header = pool.first_free; header != 0; header = next_free(pool, header))
    total += block_size(pool, header);
  return total;
}

bool pool_walk(const MemoryPool& pool, std::vector<PoolRef>& used) {
  used.clear();
  if (pool.size < 2 * kHeader) return pool.first_free == 0;
  uint32_t end = pool.start + pool.size;
  uint32_t expected_free = pool.first_free;
  bool previous_free = false;
  uint32_t header = pool.start;
  while (header < end) {
    uint32_t size = block_size(pool, header);
    if (size < 2 * kHeader || size % 4 != 0 || size > end - header) return false;
    bool in_use = (read_word(pool, header) & kInUse) != 0;
    if (in_use) {
      used.push_back(header + kHeader);
    } else {
      if (previous_free || header != expected_free) return false;
      expected_free = next_free(pool, header);
    }
    previous_free = !in_use;
    header += size;
  }
  return header == end && expected_free == 0;
}

void pool_inject_fault(MemoryPool& pool, uint32_t nth, bool persistent) {
  pool.faults.refuse_at = nth == 0 ? 0 : pool.faults.requests + nth;
  pool.faults.persistent = persistent;
}

void pool_cap_largest_free(MemoryPool& pool, uint32_t bytes) { pool.faults.largest_free_cap = bytes; }
