/*
 * Reads and writes the window, table and entry records kept in the memory pool, where a reference
 * is a byte offset into the pool's data and 0 means none. Window lookups go from the program's
 * window table to a record, and from there to its entries, path and disk figures. The walks over a
 * table stop at its first null slot, so whoever fills a table must close it with one.
 */
#include "windows/records.h"

#include <cstring>

#include "core/program.h"

PoolRef new_entry_table(MemoryPool& pool) {
  PoolRef table = pool_allocate(pool, kTableSlots * sizeof(PoolRef));
  if (table == 0) return 0;
  // A null in slot 1 makes the table empty; later slots are not read until the ones before them
  // are filled.
  set_table_slot(pool, table, 0, 0);
  set_table_slot(pool, table, 1, 0);
  return table;
}

PoolRef table_slot(const MemoryPool& pool, PoolRef table, int i) {
  PoolRef entry;
  // Slots are 4 bytes apart, so slot 3 starts at table + 12.
  std::memcpy(&entry, pool.data.data() + table + 4u * i, sizeof entry);
  return entry;
}

void set_table_slot(MemoryPool& pool, PoolRef table, int i, PoolRef entry) {
  std::memcpy(pool.data.data() + table + 4u * i, &entry, sizeof entry);
}

int table_room(const MemoryPool& pool, PoolRef table) {
  // A capacity of 4,108 bytes is 1,027 slots, which leaves room for 1,025 entries.
  return static_cast<int>(pool_block_capacity(pool, table) / sizeof(PoolRef)) - 2;
}

int count_entries(const MemoryPool& pool, PoolRef table) {
  int n = 0;
  while (table_slot(pool, table, n + 1) != 0) ++n;
  return n;
}

DirEntry& entry_at(MemoryPool& pool, PoolRef table, int i) { return pool_record<DirEntry>(pool, table_slot(pool, table, i)); }

const DirEntry& entry_at(const MemoryPool& pool, PoolRef table, int i) {
  return pool_record<DirEntry>(pool, table_slot(pool, table, i));
}

void release_entries(MemoryPool& pool, PoolRef table) {
  // The slots keep their released references during the walk; the null in slot 1 then hides them.
  for (int i = 1; table_slot(pool, table, i) != 0; ++i) pool_release(pool, table_slot(pool, table, i));
  set_table_slot(pool, table, 1, 0);
}

DirWindow& window_record(Program& program, int window) {
  return pool_record<DirWindow>(program.pool, program.windows.window_table[window]);
}

DirWindow& current_window_record(Program& program) { return window_record(program, program.windows.current_window); }

DirWindow& other_window_record(Program& program) { return window_record(program, other_window(program.windows.current_window)); }

DirEntry* cursor_entry(Program& program) {
  const DirWindow& window = current_window_record(program);
  // In an empty table cursor index 1 meets the closing null, which gives no entry.
  if (window.entries == 0 || table_slot(program.pool, window.entries, window.cursor_index) == 0) return nullptr;
  return &entry_at(program.pool, window.entries, window.cursor_index);
}

DiskSpace& disk_space_of(MemoryPool& pool, const DirWindow& window) { return pool_record<DiskSpace>(pool, window.disk_space); }

BoundedText<16> short_entry_name(const DirEntry& entry) {
  BoundedText<16> name;
  append_text(name, entry.name, ".", entry.extension);
  return name;
}

bool full_entry_name(const char* directory, const DirEntry& entry, BoundedText<kFullName>& name) {
  return append_text(name, directory, entry.name, ".", entry.extension);
}

char* path_block(MemoryPool& pool, PoolRef path) { return reinterpret_cast<char*>(pool.data.data() + path); }

const char* path_text(const MemoryPool& pool, PoolRef path) {
  return path == 0 ? "" : reinterpret_cast<const char*>(pool.data.data() + path);
}
