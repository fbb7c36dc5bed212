#include "windows/records.h"

#include <cstring>

#include "core/program.h"

PoolRef new_entry_table(Program& program) {
  PoolRef table = pool_allocate(program.pool, kTableSlots * sizeof(PoolRef));
  if (table == 0) return 0;
  set_table_slot(program, table, 0, 0);
  set_table_slot(program, table, 1, 0);
  return table;
}

PoolRef table_slot(Program& program, PoolRef table, int i) {
  PoolRef entry;
  std::memcpy(&entry, program.pool.data.data() + table + 4u * i, sizeof entry);
  return entry;
}

void set_table_slot(Program& program, PoolRef table, int i, PoolRef entry) {
  std::memcpy(program.pool.data.data() + table + 4u * i, &entry, sizeof entry);
}

int table_room(Program& program, PoolRef table) {
  return static_cast<int>(pool_block_capacity(program.pool, table) / sizeof(PoolRef)) - 2;
}

int count_entries(Program& program, PoolRef table) {
  int n = 0;
  while (table_slot(program, table, n + 1) != 0) ++n;
  return n;
}

DirEntry& entry_at(Program& program, PoolRef table, int i) {
  return pool_record<DirEntry>(program.pool, table_slot(program, table, i));
}

void release_entries(Program& program, PoolRef table) {
  for (int i = 1; table_slot(program, table, i) != 0; ++i) pool_release(program.pool, table_slot(program, table, i));
  set_table_slot(program, table, 1, 0);
}

DirWindow& window_record(Program& program, int window) {
  return pool_record<DirWindow>(program.pool, program.windows.window_table[window]);
}

DirWindow& current_window_record(Program& program) { return window_record(program, program.windows.current_window); }

DirWindow& other_window_record(Program& program) { return window_record(program, 3 - program.windows.current_window); }

DirEntry* cursor_entry(Program& program) {
  const DirWindow& window = current_window_record(program);
  if (window.entries == 0 || table_slot(program, window.entries, window.cursor_index) == 0) return nullptr;
  return &entry_at(program, window.entries, window.cursor_index);
}

DiskSpace& disk_space_of(Program& program, DirWindow& window) {
  return pool_record<DiskSpace>(program.pool, window.disk_space);
}

bool full_entry_name(const char* directory, const DirEntry& entry, BoundedText<kFullName>& name) {
  return append_text(name, directory, entry.name, ".", entry.extension);
}

char* path_block(Program& program, PoolRef path) { return reinterpret_cast<char*>(program.pool.data.data() + path); }

const char* path_text(Program& program, PoolRef path) { return path == 0 ? "" : path_block(program, path); }
