#include "windows/cursor.h"

#include "core/program.h"
#include "windows/display.h"

namespace {

// The cursor as the keys move it: table, index, row and the last row of the page.
struct CursorMove {
  PoolRef table;
  int i;
  int r;
  int last;
};

// Entry i is in the table when no null slot comes before it: slots behind the
// null may still hold references to entries taken out. The keys step one entry
// at a time from the cursor, so the slot before i is the only one to look at.
bool has_entry(Program& program, PoolRef table, int i) {
  if (i < 1 || i > table_room(program.pool, table) + 1 || table_slot(program.pool, table, i) == 0) return false;
  return i == 1 || table_slot(program.pool, table, i - 1) != 0;
}

// The End stepping: to the last entry of the visible page, nothing drawn.
void step_to_page_end(Program& program, CursorMove& m) {
  do {
    ++m.i;
    ++m.r;
  } while (has_entry(program, m.table, m.i) && m.r <= m.last);
  --m.i;
  --m.r;
}

void move_up(Program& program, CursorMove& m) {
  if (m.i <= 1) return;
  hide_pointer(program, m.r);
  --m.i;
  if (m.r == 0) {
    scroll_down(program, program.windows.current_window);
    draw_entry_line(program, 0, entry_at(program.pool, m.table, m.i));
  } else {
    --m.r;
  }
  show_pointer(program, m.r);
}

void move_down(Program& program, CursorMove& m) {
  if (!has_entry(program, m.table, m.i + 1)) return;
  hide_pointer(program, m.r);
  ++m.i;
  if (m.r >= m.last) {
    scroll_up(program, program.windows.current_window);
    draw_entry_line(program, m.r, entry_at(program.pool, m.table, m.i));
  } else {
    ++m.r;
  }
  show_pointer(program, m.r);
}

void move_to_page_top(Program& program, CursorMove& m) {
  hide_pointer(program, m.r);
  m.i -= m.r;
  m.r = 0;
  show_pointer(program, m.r);
}

void move_to_page_end(Program& program, CursorMove& m) {
  hide_pointer(program, m.r);
  step_to_page_end(program, m);
  show_pointer(program, m.r);
}

void move_to_first(Program& program, CursorMove& m) {
  if (m.i - m.r > 1) {
    draw_window(program, m.table, 1);
  } else {
    hide_pointer(program, m.r);
    show_pointer(program, 0);
  }
  m.i = 1;
  m.r = 0;
}

void move_to_last(Program& program, CursorMove& m) {
  int n = count_entries(program.pool, m.table);
  if (n > m.last - m.r + m.i) {
    m.i = n - m.last;
    m.r = 0;
    draw_window(program, m.table, m.i);
  }
  move_to_page_end(program, m);
}

void page_up(Program& program, CursorMove& m) {
  hide_pointer(program, m.r);
  m.i -= m.r;
  m.r = 0;
  if (m.i >= m.last + 1) {
    m.i -= m.last;
    draw_window(program, m.table, m.i);
  } else if (m.i > 1) {
    m.i = 1;
    draw_window(program, m.table, 1);
  } else {
    show_pointer(program, 0);
  }
}

void page_down(Program& program, CursorMove& m) {
  hide_pointer(program, m.r);
  step_to_page_end(program, m);
  if (has_entry(program, m.table, m.i + 1)) {
    ++m.i;
    m.r = 0;
    draw_window(program, m.table, m.i);
  } else {
    show_pointer(program, m.r);
  }
}

}  // namespace

void move_cursor_to_entry(Program& program, int index) {
  DirWindow& window = current_window_record(program);
  if (entry_on_page(window, index)) {
    hide_pointer(program, window.cursor_row);
    window.cursor_row = static_cast<int16_t>(entry_page_row(window, index));
    window.cursor_index = index;
    show_pointer(program, window.cursor_row);
  } else {
    // The first page when the entry is on it, as after Ctrl-Home.
    int last_first = count_entries(program.pool, window.entries) - window.last_row;
    int first = index <= window.last_row + 1 ? 1 : index < last_first ? index : last_first;
    draw_window(program, window.entries, index, index - first);
  }
  int w = program.windows.current_window;
  move_cursor(program, w, window.cursor_row, 0);
  place_cursor(program, w);
}

void move_entry_cursor(Program& program, KeyCode key) {
  DirWindow& window = current_window_record(program);
  CursorMove m{window.entries, window.cursor_index, window.cursor_row, window.last_row};
  switch (key) {
    case kKeyUp: move_up(program, m); break;
    case kKeyDown: move_down(program, m); break;
    case kKeyHome: move_to_page_top(program, m); break;
    case kKeyEnd: move_to_page_end(program, m); break;
    case kKeyCtrlHome: move_to_first(program, m); break;
    case kKeyCtrlEnd: move_to_last(program, m); break;
    case kKeyPgUp: page_up(program, m); break;
    case kKeyPgDn: page_down(program, m); break;
    default: break;
  }
  int w = program.windows.current_window;
  move_cursor(program, w, m.r, 0);
  place_cursor(program, w);
  window.cursor_row = static_cast<int16_t>(m.r);
  window.cursor_index = m.i;
}
