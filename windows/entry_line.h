#pragma once
#include <cstdint>

#include "windows/records.h"

#include "windows/sizes.h"

/// An entry's 35-character line.
using EntryLine = BoundedText<36>;
EntryLine format_entry_line(const DirEntry& entry, const DiskSpace& disk_space);
/// The 6-character size field of a file size, in K of whole clusters.
KField format_size_k(uint64_t size, const DiskSpace& disk_space);
