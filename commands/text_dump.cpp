#include "commands/text_dump.h"

#include "core/keyboard.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/screen.h"

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr int kLongLine = 500;  // a line this long is for the hex dump

bool ends_line(uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// The line being built, tabs expanded and every byte printable. It grows a
// character at a time, so its length is kept; the long-line limit stops it
// before a tab can take it past its room.
struct TextLine {
  BoundedText<515> text;
  int length = 0;
};
static_assert(kLongLine - 1 + 3 < 515, "a tab after 499 characters still fits");

void put_in_line(TextLine& line, char ch) {
  line.text.bytes[line.length++] = ch;
  line.text.bytes[line.length] = '\0';
}

// Adds one byte, its high bit already dropped: a tab as three blanks, a
// control character as one blank.
void add_to_line(TextLine& line, uint8_t byte) {
  if (byte == kTab) {
    for (int i = 0; i < 3; ++i) put_in_line(line, ' ');
  } else {
    put_in_line(line, static_cast<char>(byte < 0x1F ? ' ' : byte));
  }
}

}  // namespace

void text_dump(Program& program, DumpPath& path) {
  DumpFile dump;
  if (!open_dump(program, dump, path)) return;
  TextLine line;
  // A line end pairs with a CR or LF right after it, also across a block boundary.
  bool may_pair = false;
  uint8_t block[kDumpBlock];
  while (!dump.at_end) {
    uint16_t count = read_dump_block(program, dump, block);
    for (uint16_t i = 0; i < count; ++i) {
      if (may_pair) {
        may_pair = false;
        if (ends_line(block[i])) continue;  // the pair is tested without the mask
      }
      uint8_t byte = block[i] & 0x7F;
      if (ends_line(byte)) {
        if (!put_dump_line(program, dump, line.text.bytes)) return close_dump(program, dump);
        line = TextLine{};
        may_pair = true;
        continue;
      }
      add_to_line(line, byte);
      if (line.length >= kLongLine) return finish_dump(program, dump, "This file should be dumped with Hex Dump");
    }
  }
  // The file's last line need not end in CR or LF; it is shown all the same.
  if (line.length > 0 && !put_dump_line(program, dump, line.text.bytes)) return close_dump(program, dump);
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
