#include "windows/sort.h"

#include <algorithm>

#include "core/program.h"
#include "windows/display.h"
#include "windows/scan.h"

namespace {

// Byte by byte as unsigned characters; a text that begins the other sorts first.
int compare_text(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) ++x, ++y;
  return static_cast<int>(*x) - static_cast<int>(*y);
}

// Directories after everything else; 0 when both are of the same kind.
int compare_kind(const DirEntry& a, const DirEntry& b) {
  bool a_dir = (a.attribute & kAttrDirectory) != 0;
  bool b_dir = (b.attribute & kAttrDirectory) != 0;
  if (a_dir == b_dir) return 0;
  return a_dir ? 1 : -1;
}

// The size in K after adding a cluster less one byte, kept at full width so that
// large files do not wrap around among the small ones.
uint64_t size_key(const DirEntry& entry, uint32_t bytes_per_cluster) {
  uint64_t cluster = bytes_per_cluster == 0 ? 1 : bytes_per_cluster;
  return (entry.size.value() + cluster - 1) >> 10;
}

int compare_numbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

PoolRef* table_slots(MemoryPool& pool, PoolRef table) { return &pool_record<PoolRef>(pool, table); }

// True when slots low to high already stand in the comparator's order. The
// partition steps leave such a range as it is: every slot compares at most equal
// to the pivot in the last slot, so i runs up to high and nothing is exchanged.
bool in_order(const MemoryPool& pool, PoolRef* slots, EntryComparator cmp, uint32_t bytes_per_cluster, int low, int high) {
  for (int k = low; k < high; ++k) {
    const DirEntry& a = pool_record<DirEntry>(pool, slots[k]);
    const DirEntry& b = pool_record<DirEntry>(pool, slots[k + 1]);
    if (cmp(a, b, bytes_per_cluster) > 0) return false;
  }
  return true;
}

// One partition step with the last slot as pivot; returns the pivot's final slot.
int partition(const MemoryPool& pool, PoolRef* slots, EntryComparator cmp, uint32_t bytes_per_cluster, int low, int high) {
  const DirEntry& pivot = pool_record<DirEntry>(pool, slots[high]);
  auto entry = [&](int k) -> const DirEntry& { return pool_record<DirEntry>(pool, slots[k]); };
  int i = low;
  int j = high;
  do {
    while (i < j && cmp(entry(i), pivot, bytes_per_cluster) <= 0) ++i;
    while (j > i && cmp(entry(j), pivot, bytes_per_cluster) >= 0) --j;
    if (i < j) std::swap(slots[i], slots[j]);
  } while (i < j);
  std::swap(slots[i], slots[high]);
  return i;
}

EntryComparator comparator_for(KeyCode key) {
  switch (key) {
    case function_key(7): return compare_by_name;
    case function_key(8): return compare_by_extension;
    case shift_function_key(7): return compare_by_size;
    case shift_function_key(8): return compare_by_date;
    default: return nullptr;
  }
}

}  // namespace

int compare_by_name(const DirEntry& a, const DirEntry& b, uint32_t) {
  if (int kind = compare_kind(a, b)) return kind;
  if (int name = compare_text(a.name, b.name)) return name;
  return compare_text(a.extension, b.extension);
}

int compare_by_extension(const DirEntry& a, const DirEntry& b, uint32_t) {
  if (int kind = compare_kind(a, b)) return kind;
  if (int extension = compare_text(a.extension, b.extension)) return extension;
  return compare_text(a.name, b.name);
}

int compare_by_size(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster) {
  if (int kind = compare_kind(a, b)) return kind;
  if (int size = compare_numbers(size_key(b, bytes_per_cluster), size_key(a, bytes_per_cluster))) return size;
  return compare_text(a.name, b.name);
}

int compare_by_date(const DirEntry& a, const DirEntry& b, uint32_t) {
  if (int kind = compare_kind(a, b)) return kind;
  if (a.date != b.date) return static_cast<int>(b.date) - static_cast<int>(a.date);
  return static_cast<int>(b.time) - static_cast<int>(a.time);
}

void quicksort(MemoryPool& pool, PoolRef table, EntryComparator cmp, uint32_t bytes_per_cluster, int low, int high) {
  // The ranges still to sort. The smaller part of every partition is sorted
  // first and the larger one waits here, so fewer than 32 ranges ever wait.
  struct Range { int low, high; };
  Range waiting[64];
  int count = 0;
  waiting[count++] = {low, high};
  PoolRef* slots = table_slots(pool, table);
  while (count > 0) {
    Range range = waiting[--count];
    while (range.low < range.high && !in_order(pool, slots, cmp, bytes_per_cluster, range.low, range.high)) {
      int i = partition(pool, slots, cmp, bytes_per_cluster, range.low, range.high);
      if (i - range.low < range.high - i) {
        waiting[count++] = {i + 1, range.high};
        range.high = i - 1;
      } else {
        waiting[count++] = {range.low, i - 1};
        range.low = i + 1;
      }
    }
  }
}

void sort_entries(MemoryPool& pool, PoolRef table, EntryComparator cmp, uint32_t bytes_per_cluster) {
  int n = count_entries(pool, table);
  if (n <= 1) return;
  if (n <= kTableEntries) {
    quicksort(pool, table, cmp, bytes_per_cluster, 1, n);
    return;
  }
  // A table grown past the DOS table's 1,025 entries is sorted in n log n;
  // entries that compare equal keep their reading order.
  PoolRef* slots = table_slots(pool, table);
  std::stable_sort(slots + 1, slots + n + 1, [&](PoolRef a, PoolRef b) {
    return cmp(pool_record<DirEntry>(pool, a), pool_record<DirEntry>(pool, b), bytes_per_cluster) < 0;
  });
}

void sort_window(Program& program, KeyCode key) {
  EntryComparator cmp = comparator_for(key);
  if (cmp == nullptr) return;
  DirWindow& window = current_window_record(program);
  DiskSpace& disk_space = disk_space_of(program.pool, window);
  read_disk_space(program, window.drive, disk_space);
  sort_entries(program.pool, window.entries, cmp, disk_space.bytes_per_cluster);
  group_directories_first(program.pool, window.entries);
  draw_window(program, window.entries, 1);
}
