#include <string>

#include "testing/harness.h"

DirEntry make_entry(const char* name, const char* extension, uint8_t attribute, uint64_t size, uint16_t date,
                    uint16_t time) {
  DirEntry entry;
  copy_text(entry.name, sizeof entry.name, name);
  copy_text(entry.extension, sizeof entry.extension, extension);
  entry.attribute = attribute;
  entry.size.set(size);
  entry.date = date;
  entry.time = time;
  return entry;
}

void give_listing(Program& program, int w, int n, uint64_t size) {
  PoolRef table = new_entry_table(program.pool);
  for (int i = 1; i <= n; ++i) {
    PoolRef ref = pool_new<DirEntry>(program.pool);
    std::string number = std::to_string(10000 + i % 10000);
    pool_record<DirEntry>(program.pool, ref) = make_entry(('F' + number.substr(1)).c_str(), "DAT", 0, size, 0, 0);
    set_table_slot(program.pool, table, i, ref);
  }
  set_table_slot(program.pool, table, n + 1, 0);
  DirWindow& window = window_record(program, w);
  window.entries = table;
  window.drive = 'C';
  window.content = kListing;
  window.cursor_index = 1;
  window.cursor_row = 0;
  disk_space_of(program.pool, window).bytes_per_cluster = 2048;
}
