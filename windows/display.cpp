#include "windows/display.h"

#include <cstring>

#include "core/program.h"
#include "windows/entry_line.h"

namespace {

constexpr uint8_t kPointer = 0x10;  // a right-pointing triangle

}  // namespace

void write_path_title(Program& program, int window) {
  DirWindow& record = window_record(program, window);
  BoundedText<kPathBlock> title;
  append_text(title, path_text(program.pool, record.path));
  size_t length = std::strlen(title.bytes);
  if (length > 0) title.bytes[length - 1] = '\0';
  record.last_row = static_cast<int16_t>(put_title(program, window, title.bytes, kReverse));
}

void draw_window(Program& program, PoolRef table, int index, int row) {
  int w = program.windows.current_window;
  DirWindow& window = current_window_record(program);
  scroll_up(program, w, 0);
  int first = index - row;
  if (first < 1) {
    first = 1;
    row = index - 1;
  }
  int room = table_room(program.pool, table);
  for (int r = 0, i = first; i <= room && table_slot(program.pool, table, i) != 0 && r <= window.last_row; ++r, ++i)
    draw_entry_line(program, r, entry_at(program.pool, table, i));
  show_pointer(program, row);
  move_cursor(program, w, row, 0);
  place_cursor(program, w);
  window.cursor_row = static_cast<int16_t>(row);
  window.cursor_index = index;
}

bool entry_on_page(const DirWindow& window, int i) {
  int first = window.cursor_index - window.cursor_row;
  return i >= first && i <= first + window.last_row;
}

int entry_page_row(const DirWindow& window, int i) { return i - (window.cursor_index - window.cursor_row); }

void draw_entry_line(Program& program, int row, const DirEntry& entry) {
  int w = program.windows.current_window;
  move_cursor(program, w, row, 2);
  EntryLine line = format_entry_line(entry, disk_space_of(program.pool, current_window_record(program)));
  put_text(program, w, line.bytes, entry.display_attribute);
}

void show_pointer(Program& program, int row) {
  int w = program.windows.current_window;
  move_cursor(program, w, row, 1);
  put_char(program, w, kPointer, kBright);
}

void hide_pointer(Program& program, int row) {
  int w = program.windows.current_window;
  move_cursor(program, w, row, 1);
  put_char(program, w, ' ');
}
