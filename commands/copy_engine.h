#pragma once
#include <cstdint>

struct Program;

/// Files of at least this size show their progress on the status line as they are copied.
constexpr uint64_t kProgressBytes = 8u * 1024 * 1024;

/// The status line of one file's copy: the command's text (such as "Copying
/// BIG.ISO") and the size its percentage counts against. Without a text, or for
/// a file below kProgressBytes, the status line is left as the command wrote it.
struct CopyProgress {
  const char* status = nullptr;
  uint64_t size = 0;
};

/// The percentage of `copied` bytes after the status text, right-aligned in five
/// columns, when the file is large enough to show its progress; `shown` holds
/// the figure last shown (-1 before the first), so an unchanged one is not written again.
void show_percentage(Program& program, const CopyProgress& progress, uint64_t copied, int& shown);

/// Before one file is copied: true when entry `index` of the current window fits
/// on the drive of `destination` (a full directory path), or the user put
/// another disk into drive A or B; false, after the message or the declined
/// question, when the command must stop.
bool check_space(Program& program, const char* destination, int index);

/// Copies source_dir + file_name to destination_dir + file_name through a
/// buffer of the pool and gives the copy the date and time words. True when
/// the copy is complete and closed; false after the message that says why (none
/// when the user chose to keep a protected destination). No handle and no
/// buffer outlives the call, on any path, and a failed copy leaves no partial
/// file: an existing destination stays as it was unless the user agreed to
/// delete it. The destination directory must not be the source directory.
/// With `commit`, the copy is on disk before it gets its name, its directory
/// entry at the next 0Dh (dos_commit).
bool copy_file(Program& program, const char* source_dir, const char* file_name, uint16_t date, uint16_t time,
               const char* destination_dir, const CopyProgress& progress = {}, bool commit = false);
