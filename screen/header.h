#pragma once
#include <cstdint>

#include "windows/records.h"

struct Program;

/// Totals kept between header refreshes.
struct HeaderState {
  uint64_t marked_k[3] = {};  ///< per directory window (1 and 2)
  uint64_t disk_left_k = 0;
};

/// Asks DOS for the current window's disk, recomputes the totals and redraws
/// rows 0 and 22 (and the other window's row 22 when both show the same drive).
void refresh_window_header(Program& program);
/// The same totals and status rows without DOS calls, after the marks change.
void update_window_totals(Program& program);
/// DOS 36h for a drive letter (0: default); false leaves the record unchanged.
bool read_disk_space(Program& program, uint16_t drive, DiskSpace& disk_space);
/// DOS 11h for the volume label into a 12-byte buffer; empty when there is none.
void read_volume_label(Program& program, uint16_t drive, char* label);
