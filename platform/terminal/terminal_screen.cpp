// The emulated screen on the terminal: code-page glyphs in the CGA palette
// (or the monochrome attributes), only the cells that changed.
#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/terminal/cell_diff.h"
#include "platform/cp437.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr const char* kTooSmall = "Please make the terminal at least 80 columns by 25 rows.";

// Unicode glyphs when the locale's character set is UTF-8 and the glyph takes
// one column; ASCII stand-ins otherwise.
void choose_glyphs(TerminalScreen& display) {
  bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int ch = 0; ch < 256; ++ch) {
    char32_t u = kCp437Unicode[ch];
    bool shows = unicode && wcwidth(static_cast<wchar_t>(u)) == 1;
    display.glyphs[ch] = shows ? u : static_cast<char32_t>(cp437_ascii(static_cast<uint8_t>(ch)));
  }
}

short colour_pair(TerminalScreen& display, short foreground, short background) {
  short& pair = display.pairs[foreground * 8 + background];
  if (pair == 0 && display.next_pair < COLOR_PAIRS) {
    init_pair(display.next_pair, foreground, background);
    pair = display.next_pair++;
  }
  return pair;
}

void draw_cell(TerminalScreen& display, int row, int column, const Cell& cell) {
  CellLook look = display.colour ? colour_look(cell.attr, display.colours) : monochrome_look(cell.attr);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.blink) attrs |= A_BLINK;
  short pair = display.colour ? colour_pair(display, look.foreground, look.background) : 0;
  wchar_t text[2] = {static_cast<wchar_t>(display.glyphs[cell.ch]), L'\0'};
  cchar_t wide;
  setcchar(&wide, text, attrs, pair, nullptr);
  mvadd_wch(row, column, &wide);
}

void show_notice() {
  erase();
  mvaddnstr(0, 0, kTooSmall, COLS);
  curs_set(0);
  refresh();
}

}  // namespace

bool no_colour_requested() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

void set_up_display(TerminalScreen& display) {
  if (has_colors() && !no_colour_requested() && start_color() == OK) {
    display.colours = COLORS;
    display.colour = COLORS >= 8;
  }
  choose_glyphs(display);
  display.shown_valid = false;
}

void show_screen(TerminalScreen& display, const Video& video) {
  if (isendwin()) arm_restore();
  if (LINES != display.shown_rows || COLS != display.shown_columns) display.shown_valid = false;
  display.shown_rows = LINES;
  display.shown_columns = COLS;
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!display.too_small || !display.shown_valid) show_notice();
    display.too_small = true;
    display.shown_valid = true;
    return;
  }
  if (display.too_small || !display.shown_valid) {
    display.too_small = false;
    clear();
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) draw_cell(display, row, column, video.cells[row][column]);
  } else {
    for (const CellRun& run : changed_runs(display.shown, video.cells))
      for (int column = run.column; column < run.column + run.length; ++column)
        draw_cell(display, run.row, column, video.cells[run.row][column]);
  }
  std::memcpy(display.shown, video.cells, sizeof display.shown);
  display.shown_valid = true;
  move(video.cursor_row, video.cursor_column);
  curs_set(1);
  refresh();
}
