#pragma once
#include <cstdint>

#include "core/bounded_text.h"

struct Program;

/// The full path of the file a dump shows; the dump may extend it with its message.
using DumpPath = BoundedText<160>;

/// Bytes a dump asks for in one read.
constexpr uint16_t kDumpBlock = 512;

/// One file on its way through a dump (text or hex): its handle, the row of the
/// dump area that the next line goes on, and how its reading ended.
struct DumpFile {
  DumpPath* path = nullptr;
  uint16_t handle = 0;
  int row = 0;
  bool at_end = false;       ///< a read brought fewer bytes than asked for, or failed
  bool read_failed = false;  ///< the read that ended it failed
};

/// Shows the file as lines of text, a page at a time, in the dump area of the
/// current window (4, set up by view_file), until Esc or the key after its
/// closing message. The caller rebuilds the screen afterwards.
void text_dump(Program& program, DumpPath& path);

/// Opens the file for reading, clears the dump area and starts at row 0; false
/// after the path followed by " not on disk" has been shown.
bool open_dump(Program& program, DumpFile& dump, DumpPath& path);
/// Reads the next block into `block` (kDumpBlock bytes) and returns the bytes
/// read; a short or failing read ends the file.
uint16_t read_dump_block(Program& program, DumpFile& dump, uint8_t* block);
/// Writes a line on the dump's row and moves to the next; on a full page waits
/// for the paging key. False after Esc: the dump ends at once.
bool put_dump_line(Program& program, DumpFile& dump, const char* line);
/// Shows `message` (or, after a failing read, the path followed by
/// " cannot be read"), then closes the file.
void finish_dump(Program& program, DumpFile& dump, const char* message);
/// Closes the file without a message (Esc on a page).
void close_dump(Program& program, DumpFile& dump);

/// Writes a line on a row of the current window from column 0, in 07h.
void dump_line(Program& program, int row, const char* line);
/// Waits for PgDn, Space or Enter (the dump area is cleared: true) or Esc
/// (false); other keys are ignored.
bool wait_for_page_key(Program& program);
