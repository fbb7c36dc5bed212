// The emulated screen on the terminal: code-page glyphs in the CGA palette
// (or the monochrome attributes), only the cells that changed.
#include <langinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/terminal/cell_diff.h"
#include "platform/cp437.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/host_line.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal/terminal.h"
#include "platform/utf8.h"

namespace {

constexpr const char* kTooSmall = "Please make the terminal at least 80 columns by 24 rows. Q or Ctrl-C ends the program.";

// Unicode glyphs when the locale's character set is UTF-8 and the glyph takes
// one column; ASCII stand-ins otherwise.
void choose_glyphs(TerminalScreen& display) {
  display.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int ch = 0; ch < 256; ++ch) {
    char32_t u = kCp437Unicode[ch];
    bool shows = display.unicode && wcwidth(static_cast<wchar_t>(u)) == 1;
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

CellLook look_of(const TerminalScreen& display, uint8_t attr) {
  return display.colour ? colour_look(attr, display.colours) : monochrome_look(attr);
}

void draw_cell(TerminalScreen& display, int row, int column, const Cell& cell) {
  CellLook look = look_of(display, cell.attr);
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

// The notice, its words wrapped to the terminal's width.
void show_notice() {
  clear();
  std::string text = kTooSmall;
  int row = 0;
  for (size_t start = 0; start < text.size() && row < LINES;) {
    size_t end = start + static_cast<size_t>(COLS);
    if (end < text.size()) {
      size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > start) end = blank;
    }
    mvaddnstr(row++, 0, text.c_str() + start, static_cast<int>(std::min(end, text.size()) - start));
    start = text.find_first_not_of(' ', end);
  }
  curs_set(0);
  refresh();
}

void draw_rows(TerminalScreen& display, const Video& video) {
  for (int row = 0; row < kScreenRows; ++row) {
    int shown_row = terminal_row(display.fit, row);
    if (shown_row < 0) continue;
    for (int column = 0; column < kScreenColumns; ++column) draw_cell(display, shown_row, column, video.cells[row][column]);
  }
}

void draw_changes(TerminalScreen& display, const Video& video) {
  for (const CellRun& run : changed_runs(display.shown, video.cells)) {
    int shown_row = terminal_row(display.fit, run.row);
    if (shown_row < 0) continue;
    for (int column = run.column; column < run.column + run.length; ++column)
      draw_cell(display, shown_row, column, video.cells[run.row][column]);
  }
}

// The row below the screen, in the terminal's own colours.
void draw_host_line(TerminalScreen& display) {
  bool wanted = display.fit == ScreenFit::whole && LINES > kScreenRows;
  if (!wanted || display.host_line == display.host_line_shown) return;
  attrset(A_NORMAL);
  move(kScreenRows, 0);
  clrtoeol();
  addstr(display.host_line.c_str());
  display.host_line_shown = display.host_line;
}

// Changes one cell to what the screen holds at `row`, `column`.
void put_cell(TerminalScreen& display, const Video& video, std::string& out, TerminalPen& pen, int row, int column) {
  const Cell& cell = video.cells[row][column];
  std::string text;
  if (display.unicode) append_utf8(text, display.glyphs[cell.ch]);
  else text = static_cast<char>(display.glyphs[cell.ch]);
  // The cell under the cursor keeps its own colours: a cursor may show in them.
  bool exact = row == video.cursor_row && column == video.cursor_column;
  put_glyph(out, display.strings, pen, text, display.glyphs[cell.ch] == U' ', look_of(display, cell.attr),
            display.colour, exact, COLS);
}

// The cells of `runs` through the cell writer. The cells between two runs on
// a row are sent again where that is shorter than moving over them.
void write_runs(TerminalScreen& display, const Video& video, const std::vector<CellRun>& runs, std::string& out) {
  TerminalPen& pen = display.pen;
  for (const CellRun& run : runs) {
    int shown_row = terminal_row(display.fit, run.row);
    if (shown_row < 0) continue;
    if (pen.cursor_known && pen.row == shown_row && pen.column < run.column) {
      TerminalPen across = pen;
      std::string again;
      for (int column = pen.column; column < run.column; ++column) put_cell(display, video, again, across, run.row, column);
      TerminalPen moved = pen;
      std::string move;
      move_pen(move, display.strings, moved, shown_row, run.column);
      if (again.size() <= move.size()) {
        out += again;
        pen = across;
      }
    }
    move_pen(out, display.strings, pen, shown_row, run.column);
    for (int column = run.column; column < run.column + run.length; ++column)
      put_cell(display, video, out, pen, run.row, column);
  }
}

// The terminal in full-screen mode and blank, in plain attributes, for every
// cell to be sent again.
void blank_terminal(TerminalScreen& display) {
  leave_cell_writer(display);
  clear();
  refresh();
  display.pen = TerminalPen{};
  display.pen.attributes_known = false;
  display.host_line_shown.clear();
}

void write_host_line(TerminalScreen& display, std::string& out) {
  bool wanted = display.fit == ScreenFit::whole && LINES > kScreenRows;
  if (!wanted || display.host_line == display.host_line_shown) return;
  move_pen(out, display.strings, display.pen, kScreenRows, 0);
  reset_pen(out, display.strings, display.pen);
  out += display.strings.el;
  out += display.host_line;
  display.pen.cursor_known = false;
  display.host_line_shown = display.host_line;
}

}  // namespace

void leave_cell_writer(TerminalScreen& display) {
  if (!display.writes_cells) return;
  std::string out;
  reset_pen(out, display.strings, display.pen);
  write_all(display.output_fd, out);
  display.pen.cursor_known = false;
}

bool no_colour_requested() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

void set_up_display(TerminalScreen& display) {
  if (has_colors() && !no_colour_requested() && start_color() == OK) {
    display.colours = COLORS;
    display.colour = COLORS >= 8;
    // Pair 0 is the terminal's own colours: the host line and whatever lies
    // beyond the screen show in them, and ncurses' return to normal after each
    // refresh costs no colour change of its own.
    use_default_colors();
  }
  choose_glyphs(display);
  display.strings = terminal_strings();
  display.writes_cells = writer_can_draw(display.strings, display.colour);
  display.pen = TerminalPen{};
  display.shown_valid = false;
}

bool shows_host_line() { return LINES > kScreenRows && COLS >= kScreenColumns; }

void set_host_line(TerminalScreen& display, const HostEntry* entry) {
  display.host_line = entry != nullptr ? host_line_text(*entry, COLS, display.unicode) : "";
}

void show_screen(TerminalScreen& display, const Video& video) {
  if (isendwin()) enter_program_modes(display);
  ScreenFit fit = fit_screen(video.cells, LINES, COLS);
  if (fit != display.fit || LINES != display.shown_rows || COLS != display.shown_columns ||
      video.clears != display.shown_clears)
    display.shown_valid = false;
  display.fit = fit;
  display.shown_rows = LINES;
  display.shown_columns = COLS;
  display.shown_clears = video.clears;
  if (fit == ScreenFit::too_small) {
    if (!display.shown_valid) {
      leave_cell_writer(display);
      show_notice();
    }
    display.shown_valid = true;
    return;
  }
  int cursor_row = cursor_terminal_row(fit, video.cursor_row);
  if (display.writes_cells) {
    // A whole screen is sent as one write, like its changes: ncurses only
    // takes the terminal into full-screen mode and clears it.
    if (!display.shown_valid) blank_terminal(display);
    std::string out;
    write_runs(display, video, display.shown_valid ? changed_runs(display.shown, video.cells) : every_cell(), out);
    write_host_line(display, out);
    move_pen(out, display.strings, display.pen, cursor_row, video.cursor_column);
    curs_set(1);
    write_all(display.output_fd, out);
  } else {
    if (!display.shown_valid) {
      leave_cell_writer(display);
      clear();
      draw_rows(display, video);
      display.host_line_shown.clear();
    } else {
      draw_changes(display, video);
    }
    draw_host_line(display);
    move(cursor_row, video.cursor_column);
    curs_set(1);
    refresh();
    // An ncurses refresh ends in plain attributes, the cursor where it was put.
    display.pen = TerminalPen{true, cursor_row, video.cursor_column};
  }
  std::memcpy(display.shown, video.cells, sizeof display.shown);
  display.shown_valid = true;
}
