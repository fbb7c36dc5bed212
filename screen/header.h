#pragma once
#include <cstdint>

#include "windows/records.h"

struct Program;

/// A window's sums as its status line counts them (in K, or in half K on
/// clusters of 512 bytes or less), kept from the walk that made them and
/// changed with each mark and removal, so that neither a redraw nor F9 walks
/// the list again.
struct KeptTotals {
  PoolRef table = 0;      ///< the table they sum; 0 while nothing is kept
  uint32_t cluster = 0;   ///< the bytes per cluster they were counted in
  uint64_t all_units = 0;
  uint64_t marked_units = 0;
};

/// Totals kept between header refreshes.
struct HeaderState {
  uint64_t marked_k[3] = {};  ///< per directory window (1 and 2)
  uint64_t disk_left_k = 0;
  KeptTotals kept[3];         ///< per directory window (1 and 2)
};

/// Asks DOS for the current window's disk, recomputes the totals and redraws
/// rows 0 and 22 (and the other window's row 22 when both show the same drive).
void refresh_window_header(Program& program);
/// The same totals and status rows without DOS calls, counted again over the
/// whole list (after Clear_marks).
void update_window_totals(Program& program);
/// The status rows after the mark of `entry`, an entry of the current window,
/// changed: its size added to the marked total or taken off it.
void update_marked_total(Program& program, const DirEntry& entry);
/// Takes `entry`, about to leave `table`, off the totals kept for that table.
void forget_entry_totals(Program& program, PoolRef table, const DirEntry& entry);
/// Drops whatever totals were kept for `table`, whose entries are read anew.
void forget_table_totals(Program& program, PoolRef table);
/// DOS 36h for a drive letter (0: default); false leaves the record unchanged.
bool read_disk_space(Program& program, uint16_t drive, DiskSpace& disk_space);
/// A volume label: up to 11 characters.
using VolumeLabel = BoundedText<12>;
/// DOS 11h for the volume label; empty when there is none.
VolumeLabel read_volume_label(Program& program, uint16_t drive);
