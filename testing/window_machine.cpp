#include <cstring>
#include <string>

#include "testing/harness.h"

namespace {

void open_windows(Program& program, bool colour) {
  program.screen.colour_flag = colour;
  init_screen(program);
  open_window(program, 1, 0x07, 0, 0, 22, 38);
  open_window(program, 2, 0x07, 0, 41, 22, 79);
  open_window(program, 3, 0x07, 23, 0, 24, 79, false);
  for (int w : {1, 2, 4}) program.windows.window_table[w] = pool_new<DirWindow>(program.pool);
  for (int w : {1, 2}) window_record(program, w).disk_space = pool_new<DiskSpace>(program.pool);
  program.windows.current_window = 1;
}

}  // namespace

std::unique_ptr<Machine> window_machine(bool colour, uint32_t pool_bytes) {
  auto machine = bare_machine(pool_bytes);
  open_windows(machine->program, colour);
  return machine;
}

std::unique_ptr<Machine> drive_machine(const HostTree& tree, const RunSetup& setup, uint32_t pool_bytes) {
  auto machine = program_machine(tree, setup);
  if (machine == nullptr) return nullptr;
  Program& program = machine->program;
  pool_init(program.pool, kStaticData + pool_bytes + kStackReserve, kStaticData, pool_bytes);
  dos_set_transfer_area(program.dos, program.startup.transfer_area);
  open_windows(program, true);
  return machine;
}

void give_listing(Program& program, int w, int n, uint64_t size) {
  PoolRef table = new_entry_table(program);
  for (int i = 1; i <= n; ++i) {
    PoolRef ref = pool_new<DirEntry>(program.pool);
    DirEntry& entry = pool_record<DirEntry>(program.pool, ref);
    std::string number = std::to_string(10000 + i % 10000);
    std::strcpy(entry.name, ("F" + number.substr(1)).c_str());
    std::strcpy(entry.extension, "DAT");
    entry.size.set(size);
    set_table_slot(program, table, i, ref);
  }
  set_table_slot(program, table, n + 1, 0);
  DirWindow& window = window_record(program, w);
  window.entries = table;
  window.drive = 'C';
  window.content = kListing;
  window.cursor_index = 1;
  window.cursor_row = 0;
  disk_space_of(program, window).bytes_per_cluster = 2048;
}
