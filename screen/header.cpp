#include "screen/header.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/letters.h"
#include "core/program.h"
#include "windows/sizes.h"

namespace {

uint8_t drive_number_of(uint16_t drive) { return drive == 0 ? 0 : drive_number(static_cast<char>(drive)); }

// An entry's allocated size in the units of the totals.
uint64_t entry_units(const DirEntry& entry, uint32_t cluster) {
  return allocated_size(entry.size.value(), cluster) / figure_unit(cluster);
}

// A sum of such units in K: half-K units are rounded up once, at the end.
uint64_t units_in_k(uint64_t units, uint32_t cluster) { return (units * figure_unit(cluster) + 1023) / 1024; }

// Both sums of the current window counted over its whole list, and kept.
KeptTotals& count_totals(Program& program) {
  DirWindow& window = current_window_record(program);
  KeptTotals& kept = program.header.kept[program.windows.current_window];
  kept = KeptTotals{window.entries, disk_space_of(program.pool, window).bytes_per_cluster};
  for (int i = 1; table_slot(program.pool, window.entries, i) != 0; ++i) {
    const DirEntry& entry = entry_at(program.pool, window.entries, i);
    uint64_t units = entry_units(entry, kept.cluster);
    kept.all_units += units;
    if (entry.display_attribute == kMarked) kept.marked_units += units;
  }
  return kept;
}

// True when the current window's kept sums are those of its list and cluster size.
bool totals_kept(Program& program) {
  DirWindow& window = current_window_record(program);
  const KeptTotals& kept = program.header.kept[program.windows.current_window];
  return kept.table != 0 && kept.table == window.entries &&
         kept.cluster == disk_space_of(program.pool, window).bytes_per_cluster;
}

// The current window's sums, counted first when none are kept.
KeptTotals& current_totals(Program& program) {
  return totals_kept(program) ? program.header.kept[program.windows.current_window] : count_totals(program);
}

// Whole K only: half a K free is no K left.
uint64_t disk_left_k(const DiskSpace& disk) {
  return clusters_in_units(disk.free_clusters.value(), disk.bytes_per_cluster) * figure_unit(disk.bytes_per_cluster) / 1024;
}

void write_status_line(Program& program, int w, uint64_t dir_size_k, uint64_t disk_left_k, uint64_t marked_k) {
  BoundedText<38> line;
  append_text(line, "dir. size:", format_k_field(dir_size_k).bytes);
  if (marked_k == 0) append_text(line, "     disk left:", format_k_field(disk_left_k).bytes);
  else append_text(line, "        marked:", format_k_field(marked_k).bytes);
  put_title(program, w, line.bytes, kReverse, kWindowBottomRow);
}

// The current window's totals from its sums: its marked total and the disk
// left are kept, the directory size is returned.
uint64_t apply_totals(Program& program, const KeptTotals& kept) {
  int w = program.windows.current_window;
  program.header.disk_left_k = disk_left_k(disk_space_of(program.pool, current_window_record(program)));
  program.header.marked_k[w] = units_in_k(kept.marked_units, kept.cluster);
  return units_in_k(kept.all_units, kept.cluster);
}

// The current window's status row, and the other window's when both show the same drive.
void draw_status_rows(Program& program, uint64_t dir_size_k) {
  int w = program.windows.current_window;
  const HeaderState& header = program.header;
  write_status_line(program, w, dir_size_k, header.disk_left_k, header.marked_k[w]);
  DirWindow& other = other_window_record(program);
  if (other.drive == current_window_record(program).drive)
    write_status_line(program, other_window(w), other.dir_size.value(), header.disk_left_k, header.marked_k[other_window(w)]);
}

}  // namespace

void refresh_window_header(Program& program) {
  DirWindow& window = current_window_record(program);
  read_disk_space(program, window.drive, disk_space_of(program.pool, window));
  VolumeLabel label = read_volume_label(program, window.drive);
  uint64_t dir_size_k = apply_totals(program, current_totals(program));
  window.dir_size.set(dir_size_k);
  if (label.bytes[0] == '\0') {
    const char drive[] = {static_cast<char>(window.drive), '\0'};
    append_text(label, "drive ", drive);
  }
  put_title(program, program.windows.current_window, label.bytes, kBright, 0);
  draw_status_rows(program, dir_size_k);
}

void update_window_totals(Program& program) { draw_status_rows(program, apply_totals(program, count_totals(program))); }

void update_marked_total(Program& program, const DirEntry& entry) {
  if (!totals_kept(program)) {
    update_window_totals(program);  // the count sees the entry as it is now
    return;
  }
  KeptTotals& kept = program.header.kept[program.windows.current_window];
  uint64_t units = entry_units(entry, kept.cluster);
  if (entry.display_attribute == kMarked) kept.marked_units += units;
  else kept.marked_units -= units;
  draw_status_rows(program, apply_totals(program, kept));
}

void forget_entry_totals(Program& program, PoolRef table, const DirEntry& entry) {
  for (KeptTotals& kept : program.header.kept) {
    if (kept.table == 0 || kept.table != table) continue;
    uint64_t units = entry_units(entry, kept.cluster);
    kept.all_units -= units;
    if (entry.display_attribute == kMarked) kept.marked_units -= units;
  }
}

void forget_table_totals(Program& program, PoolRef table) {
  for (KeptTotals& kept : program.header.kept)
    if (kept.table == table) kept = KeptTotals{};
}

bool read_disk_space(Program& program, uint16_t drive, DiskSpace& disk_space) {
  DiskFree result;
  if (!dos_disk_free(program.dos, drive_number_of(drive), result)) return false;
  disk_space.total_clusters.set(result.total_clusters);
  disk_space.free_clusters.set(result.free_clusters);
  disk_space.bytes_per_cluster = result.sectors_per_cluster * result.bytes_per_sector;
  return true;
}

VolumeLabel read_volume_label(Program& program, uint16_t drive) {
  VolumeLabel found;
  char* label = found.bytes;
  uint8_t fcb[50] = {};
  fcb[0] = 0xFF;
  std::memset(fcb + 1, 0x20, 5);
  fcb[6] = kAttrLabel;
  fcb[7] = drive_number_of(drive);
  std::memset(fcb + 8, '?', 11);
  if (dos_fcb_find_first(program.dos, fcb) != 0) return found;
  // The FCB's name field: 11 characters, blank-padded, no NUL.
  static_assert(sizeof found.bytes == 11 + 1);
  std::memcpy(label, program.dos.transfer_area + 8, 11);
  int length = 11;
  while (length > 0 && label[length - 1] == ' ') --length;
  label[length] = '\0';
  return found;
}
