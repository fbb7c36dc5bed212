#pragma once
#include <cstdint>

#include "core/pool.h"
#include "windows/records.h"

struct Program;

/// The canonical path of a drive's current directory (drive 0: the default
/// drive); false when DOS refuses the drive.
bool get_current_directory(Program& program, PathText& path, char drive = 0);
/// Takes the closing backslash off a full-form directory path unless it is a
/// root such as C:\ : the form in which DOS 3Bh changes to the directory.
void drop_closing_backslash(char* path);
/// Reads the directory `path` (ending in a backslash) into the table, in the
/// order DOS returns the entries. The table grows inside the pool when needed,
/// so `table` may name a new block afterwards. Empty when nothing was found or
/// the pool ran out; false only for the latter, after its message (on the
/// console while the screen does not exist yet).
bool read_directory(Program& program, const char* path, PoolRef& table);
/// read_directory, then the directories first and nothing marked, as every
/// listing starts; its result is read_directory's.
bool read_directory_listing(Program& program, const char* path, PoolRef& table);
/// Splits the name of a find result (up to 13 bytes) into the entry's name and
/// extension; the entry's attribute must already be set.
void split_name(DirEntry& entry, const char* found);
/// Moves the directories to the front, keeping the order within both groups.
void group_directories_first(MemoryPool& pool, PoolRef table);
