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
/// Takes a file just opened for reading whose blocks cover its size (its stat
/// `st`) as holding data throughout: its reads then ask the host nothing about
/// holes. A file with blocks allocated past its end may still have a hole
/// within it; that hole is then read and copied as the zeros it reads as.
void note_allocated_throughout(OpenFile& file, const struct stat& st);
/// True for a file known to hold data throughout.
bool data_throughout(const OpenFile& file);
