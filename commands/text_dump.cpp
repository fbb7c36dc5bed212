#include "commands/text_dump.h"

#include "commands/text_lines.h"
#include "core/keyboard.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/screen.h"

void text_dump(Program& program, DumpPath& path) {
  DumpFile dump;
  if (!open_dump(program, dump, path)) return;
  TextLines lines;
  uint8_t block[kDumpBlock];
  while (!dump.at_end) {
    uint16_t count = read_dump_block(program, dump, block);
    for (uint16_t at = 0;;) {
      TextStep step = take_text_bytes(lines, block, count, at);
      if (step == TextStep::block_used) break;
      if (step == TextStep::too_long) return finish_dump(program, dump, "This file should be dumped with Hex Dump");
      if (!put_dump_line(program, dump, lines.line.text.bytes)) return close_dump(program, dump);
    }
  }
  // The file's last line need not end in CR or LF; it is shown all the same.
  if (lines.line.length > 0 && !put_dump_line(program, dump, lines.line.text.bytes)) return close_dump(program, dump);
  finish_dump(program, dump, "End of file ");
}

bool open_dump(Program& program, DumpFile& dump, DumpPath& path) {
  dump.path = &path;
  if (!dos_open(program.dos, path.bytes, 0, dump.handle)) {
    append_text(path, " not on disk");
    show_message(program, path.bytes);
    return false;
  }
  dump.row = 0;
  scroll_up(program, program.windows.current_window, 0);
  return true;
}

uint16_t read_dump_block(Program& program, DumpFile& dump, uint8_t* block) {
  uint16_t moved = 0;
  dump.read_failed = !dos_read(program.dos, dump.handle, block, kDumpBlock, moved);
  if (dump.read_failed) moved = 0;
  dump.at_end = moved < kDumpBlock;
  return moved;
}

bool put_dump_line(Program& program, DumpFile& dump, const char* line) {
  dump_line(program, dump.row, line);
  ++dump.row;
  // A two-row title leaves 19 rows to a page, which last_row of the dump window says.
  if (dump.row <= current_window_record(program).last_row) return true;
  dump.row = 0;
  return wait_for_page_key(program);
}

void finish_dump(Program& program, DumpFile& dump, const char* message) {
  // A read that failed is said as such: "End of file " would tell the user that
  // the file ends where the reading stopped.
  if (dump.read_failed) {
    append_text(*dump.path, " cannot be read");
    message = dump.path->bytes;
  }
  show_message(program, message);
  close_dump(program, dump);
}

void close_dump(Program& program, DumpFile& dump) { dos_close(program.dos, dump.handle); }

void dump_line(Program& program, int row, const char* line) {
  int current = program.windows.current_window;
  move_cursor(program, current, row, 0);
  put_text(program, current, line, kNormal);
}

bool wait_for_page_key(Program& program) {
  for (;;) {
    KeyCode key = read_key(program);
    if (key == kKeyEsc) return false;
    if (key == kKeyPgDn || key == kKeySpace || key == kKeyEnter) {
      scroll_up(program, program.windows.current_window, 0);
      return true;
    }
  }
}
