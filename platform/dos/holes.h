#pragma once
// The holes of a sparse file: ranges that hold no data and read as zeros.
#include <cstdint>

#include "platform/dos/host.h"

/// Whether the file open as `file` holds data anywhere in [start, end): false
/// only when the range lies in one of its holes, before its end. Asks the host
/// (SEEK_DATA, SEEK_HOLE) once for each run of data or hole, keeping the answer
/// in the file for the ranges that follow; its file position stays where it was.
/// A file the host cannot tell about holds data throughout.
bool holds_data(DosHost& host, OpenFile& file, int64_t start, int64_t end);
