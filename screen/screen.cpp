#include "screen/screen.h"

#include <cstring>

#include "core/program.h"

namespace {

constexpr uint8_t kBlock = 0xDB;       // full block beside a title row
constexpr uint8_t kLeftHalf = 0xDD;
constexpr uint8_t kRightHalf = 0xDE;
constexpr const char* kCutMark = "...";  // leads a title row cut at its start

uint8_t default_background(const Program& program) { return program.screen.colour_flag ? 0x10 : 0x00; }

int inner_width(const ScreenWindow& window) { return window.inner_right - window.inner_left + 1; }

// Writes one character through window 0 at an absolute position.
void put_absolute(Program& program, int row, int column, uint8_t ch, int attr) {
  move_cursor(program, 0, row, column);
  put_char(program, 0, ch, attr);
}

void put_blanks(Program& program, int w, int count, int attr) {
  for (int i = 0; i < count; ++i) put_char(program, w, ' ', attr);
}

void put_chars(Program& program, int w, const char* text, int count, int attr) {
  for (int i = 0; i < count; ++i) put_char(program, w, static_cast<uint8_t>(text[i]), attr);
}

void draw_frame_sides(Program& program, const ScreenWindow& window, int row) {
  // The outer half of each side cell shows the light frame colour: the foreground
  // on a dark window attribute, the background on a light one.
  bool light = (window.attribute & 0x70) != 0;
  put_absolute(program, row, window.outer_left, light ? kRightHalf : kLeftHalf, window.attribute);
  put_absolute(program, row, window.outer_right, light ? kLeftHalf : kRightHalf, window.attribute);
}

void draw_frame(Program& program, const ScreenWindow& window) {
  int top = window.outer_top, left = window.outer_left, bottom = window.outer_bottom, right = window.outer_right;
  put_absolute(program, top, left, ' ', kReverse);
  put_absolute(program, top, right, ' ', kReverse);
  move_cursor(program, 0, top + 1, left);
  put_blanks(program, 0, right - left + 1, kReverse);
  for (int row = top + 2; row <= bottom - 1; ++row) draw_frame_sides(program, window, row);
  move_cursor(program, 0, bottom, left);
  put_blanks(program, 0, right - left + 1, kReverse);
}

// One title row of `width` cells between two blocks: `lead` blanks, the mark,
// `count` characters of text, blanks up to the width.
void put_title_row(Program& program, int w, int row, int lead, const char* mark, const char* text, int count,
                   uint8_t attr) {
  const ScreenWindow& window = screen_window(program, w);
  int width = inner_width(window);
  int marked = static_cast<int>(std::strlen(mark));
  int block_attr = window.attribute;
  put_absolute(program, row, window.outer_left, kBlock, block_attr);
  put_blanks(program, 0, lead, attr);
  put_chars(program, 0, mark, marked, attr);
  put_chars(program, 0, text, count, attr);
  put_blanks(program, 0, width - lead - marked - count, attr);
  put_char(program, 0, kBlock, block_attr);
}

// The second row of a split title. One longer than the width keeps its end,
// the part that names the innermost directory, behind a cut mark.
void put_title_rest(Program& program, int w, int row, const char* rest, uint8_t attr) {
  int width = inner_width(screen_window(program, w));
  int length = static_cast<int>(std::strlen(rest));
  if (length <= width) {
    put_title_row(program, w, row, 0, "", rest, length, attr);
    return;
  }
  int kept = width - static_cast<int>(std::strlen(kCutMark));
  put_title_row(program, w, row, 0, kCutMark, rest + length - kept, kept, attr);
}

// Index just past the split of a text wider than the window: after the last
// backslash below the width, or at the width when there is none.
int title_split(const char* text, int width) {
  int split = 0;
  for (int i = 0; i < width && text[i] != '\0'; ++i)
    if (text[i] == '\\') split = i + 1;
  return split > 0 ? split : width;
}

}  // namespace

ScreenWindow& screen_window(Program& program, int w) {
  return pool_record<ScreenWindow>(program.pool, program.screen.windows[w]);
}

bool detect_colour_display(Program& program) { return (bios_equipment(program.video) & 0x30) != 0x30; }

void set_text_mode(Program& program) { bios_set_mode(program.video, program.screen.colour_flag ? 0x03 : 0x02); }

void set_bw_text_mode(Program& program) { bios_set_mode(program.video, 0x02); }

bool allocate_screen_windows(Program& program) {
  for (PoolRef& ref : program.screen.windows) ref = pool_new<ScreenWindow>(program.pool);
  for (PoolRef ref : program.screen.windows)
    if (ref == 0) {
      release_screen_windows(program);
      return false;
    }
  return true;
}

void release_screen_windows(Program& program) {
  for (PoolRef& ref : program.screen.windows) {
    pool_release(program.pool, ref);
    ref = 0;
  }
}

void init_screen(Program& program) {
  program.screen.shown = true;
  ScreenWindow& whole = screen_window(program, 0);
  whole.outer_top = whole.inner_top = 0;
  whole.outer_left = whole.inner_left = 0;
  whole.outer_bottom = whole.inner_bottom = kScreenRows - 1;
  whole.outer_right = whole.inner_right = kScreenColumns - 1;
  whole.attribute = kNormal;
  blank_window(program, 0);
}

void open_window(Program& program, int w, uint8_t attr, int top, int left, int bottom, int right, bool framed) {
  ScreenWindow& window = screen_window(program, w);
  window.attribute = attr;
  window.outer_top = static_cast<int16_t>(top);
  window.outer_left = static_cast<int16_t>(left);
  window.outer_bottom = static_cast<int16_t>(bottom);
  window.outer_right = static_cast<int16_t>(right);
  blank_window(program, w);
  if (!framed) {
    window.inner_top = window.outer_top;
    window.inner_left = window.outer_left;
    window.inner_bottom = window.outer_bottom;
    window.inner_right = window.outer_right;
    return;
  }
  window.inner_top = static_cast<int16_t>(top + 2);
  window.inner_left = static_cast<int16_t>(left + 1);
  window.inner_bottom = static_cast<int16_t>(bottom - 1);
  window.inner_right = static_cast<int16_t>(right - 1);
  draw_frame(program, window);
}

void blank_window(Program& program, int w) {
  ScreenWindow& window = screen_window(program, w);
  bios_scroll_up(program.video, 0, default_background(program), window.outer_top, window.outer_left,
                 window.outer_bottom, window.outer_right);
  window.cursor_row = 0;
  window.cursor_column = 0;
}

void scroll_up(Program& program, int w, int lines) {
  ScreenWindow& window = screen_window(program, w);
  uint8_t fill = static_cast<uint8_t>(window.attribute | default_background(program));
  bios_scroll_up(program.video, lines, fill, window.inner_top, window.inner_left, window.inner_bottom,
                 window.inner_right);
  if (lines == 0) {
    window.cursor_row = 0;
    window.cursor_column = 0;
  } else {
    window.cursor_row = static_cast<int16_t>(window.cursor_row - lines);
  }
}

void scroll_down(Program& program, int w, int lines) {
  ScreenWindow& window = screen_window(program, w);
  uint8_t fill = static_cast<uint8_t>(window.attribute | default_background(program));
  bios_scroll_down(program.video, lines, fill, window.inner_top, window.inner_left, window.inner_bottom,
                   window.inner_right);
  window.cursor_row = static_cast<int16_t>(window.cursor_row + lines);
}

void reset_screen(Program& program) {
  bios_scroll_up(program.video, 0, kNormal, 0, 0, kScreenRows - 1, kScreenColumns - 1);
}

void move_cursor(Program& program, int w, int row, int column) {
  ScreenWindow& window = screen_window(program, w);
  window.cursor_row = static_cast<int16_t>(row);
  window.cursor_column = static_cast<int16_t>(column);
}

void place_cursor(Program& program, int w) {
  const ScreenWindow& window = screen_window(program, w);
  bios_set_cursor(program.video, window.inner_top + window.cursor_row, window.inner_left + window.cursor_column);
}

void put_char(Program& program, int w, uint8_t ch, int attr, int background) {
  ScreenWindow& window = screen_window(program, w);
  if (attr == kDefaultAttribute) attr = window.attribute;
  if (background == kDefaultBackground) background = default_background(program);
  int row = window.inner_top + window.cursor_row;
  int column = window.inner_left + window.cursor_column;
  bool on_screen = row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
  // Window 0 is never clipped, but nothing is written off the screen.
  if (on_screen && (w == 0 || window.cursor_column < inner_width(window))) {
    place_cursor(program, w);
    bios_write_char(program.video, ch, static_cast<uint8_t>(attr | background));
  }
  ++window.cursor_column;
  place_cursor(program, w);
}

void erase_char(Program& program, int w) {
  ScreenWindow& window = screen_window(program, w);
  --window.cursor_column;
  put_char(program, w, ' ');
  --window.cursor_column;
  place_cursor(program, w);
}

void put_text(Program& program, int w, const char* text, int attr, int background) {
  for (const char* c = text; *c != '\0'; ++c) put_char(program, w, static_cast<uint8_t>(*c), attr, background);
}

int put_title(Program& program, int w, const char* text, uint8_t attr, int line) {
  int width = inner_width(screen_window(program, w));
  int length = static_cast<int>(std::strlen(text));
  int row = screen_window(program, w).outer_top + line;
  int pad = width - length;
  if (pad >= 0) {
    put_title_row(program, w, row, pad / 2, "", text, length, attr);
  } else {
    int split = title_split(text, width);
    put_title_row(program, w, row, 0, "", text, split, attr);
    ++line;
    put_title_rest(program, w, row + 1, text + split, attr);
  }
  ScreenWindow& window = screen_window(program, w);
  // A one-row title after a two-row one gives the second title row back to the
  // writing area: its side cells become frame again instead of title blocks.
  if (line == 1 && window.inner_top == window.outer_top + 3) draw_frame_sides(program, window, window.outer_top + 2);
  if (line == 1 || line == 2) window.inner_top = static_cast<int16_t>(window.outer_top + line + 1);
  return window.inner_bottom - window.inner_top;
}

void save_cursor(Program& program) {
  bios_read_cursor(program.video, program.screen.saved_row, program.screen.saved_column);
}

void restore_cursor(Program& program) {
  bios_set_cursor(program.video, program.screen.saved_row, program.screen.saved_column);
}
