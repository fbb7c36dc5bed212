#pragma once
#include <cstdint>

#include "windows/records.h"

/// The 35-character line of an entry into `line` (at least 36 bytes); returns line.
char* format_entry_line(const DirEntry& entry, char* line, const DiskSpace& disk_space);
/// The 6-character size field of a file size into `out` (at least 7 bytes).
void format_size_k(uint64_t size, const DiskSpace& disk_space, char* out);
