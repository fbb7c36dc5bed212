#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/signals.h"
#include "platform/terminal/cell_diff.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/palette.h"

namespace {

constexpr int kEscapeDelayMs = 25;
constexpr const char* kTooSmall = "Please make the terminal at least 80 columns by 25 rows.";

// The locale the environment names (LC_ALL, else LC_CTYPE, else LANG) is a UTF-8 one.
bool utf8_locale_named() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || name[0] == '\0') continue;
    std::string folded;
    for (const char* c = name; *c != '\0'; ++c)
      if (*c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return folded.find("utf8") != std::string::npos;
  }
  return false;
}

// The user's character type; a UTF-8 locale that is named but not installed
// (usual on a fresh system) still means a UTF-8 terminal, shown through C.UTF-8.
void set_character_locale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr && utf8_locale_named()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Unicode glyphs when the locale's character set is UTF-8 and the glyph takes
// one column; ASCII stand-ins otherwise.
void choose_glyphs(Terminal& terminal) {
  bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int ch = 0; ch < 256; ++ch) {
    char32_t u = kCp437Unicode[ch];
    bool shows = unicode && wcwidth(static_cast<wchar_t>(u)) == 1;
    terminal.glyphs[ch] = shows ? u : static_cast<char32_t>(cp437_ascii(static_cast<uint8_t>(ch)));
  }
}

// A string capability of the terminal in use, or null when it has none.
const char* string_capability(const char* name) {
  const char* s = tigetstr(name);
  return s != reinterpret_cast<const char*>(-1) ? s : nullptr;
}

// The bytes that leave full-screen mode, for a fatal signal to write.
void arm_restore() {
  std::string reset;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* s = string_capability(name);
    if (s != nullptr) reset += s;
  }
  arm_terminal_restore(reset.c_str());
}

short colour_pair(Terminal& terminal, short foreground, short background) {
  short& pair = terminal.pairs[foreground * 8 + background];
  if (pair == 0 && terminal.next_pair < COLOR_PAIRS) {
    init_pair(terminal.next_pair, foreground, background);
    pair = terminal.next_pair++;
  }
  return pair;
}

void draw_cell(Terminal& terminal, int row, int column, const Cell& cell) {
  CellLook look = terminal.colour ? colour_look(cell.attr, terminal.colours) : monochrome_look(cell.attr);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.blink) attrs |= A_BLINK;
  short pair = terminal.colour ? colour_pair(terminal, look.foreground, look.background) : 0;
  wchar_t text[2] = {static_cast<wchar_t>(terminal.glyphs[cell.ch]), L'\0'};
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

// Drops the rest of an escape sequence that no key matched: CSI parameters and
// intermediates up to the final byte, or the one character after SS3.
void drop_sequence(wint_t introducer) {
  wint_t ch;
  if (introducer == 'O') {
    get_wch(&ch);
    return;
  }
  while (get_wch(&ch) == OK && ch >= 0x20 && ch <= 0x3F) {
  }
}

// After a read that brought nothing: whether the input has ended. A hung-up
// terminal reports it; input at its end (a file, a closed pipe) keeps
// reporting itself ready while every read brings nothing.
bool input_ended(Terminal& terminal) {
  struct pollfd input = {terminal.input_fd, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) {
    terminal.empty_ready_reads = 0;
    return false;
  }
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  return ++terminal.empty_ready_reads >= 3;
}

}  // namespace

bool no_colour_requested() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

bool open_terminal(Terminal& terminal, FILE* input, FILE* output, const char* term_name, std::string& error) {
  set_character_locale();
  // The size comes from the terminal itself, at start and after each resize:
  // ncurses would otherwise keep whatever LINES and COLUMNS said. (use_env(FALSE)
  // would not do: ncurses then ignores the new size after a resize as well.)
  unsetenv("LINES");
  unsetenv("COLUMNS");
  remember_terminal_modes(fileno(output));
  terminal.input_fd = fileno(input);
  terminal.handle = newterm(term_name, output, input);
  const char* name = term_name != nullptr ? term_name : std::getenv("TERM");
  if (terminal.handle == nullptr) {
    error = name == nullptr || name[0] == '\0' ? std::string("TERM is not set")
                                                : std::string("cannot use the terminal \"") + name + "\"";
    return false;
  }
  set_term(terminal.handle);
  // Cells are drawn where they belong: a terminal that cannot place the cursor
  // (such as "dumb") would show a jumble.
  if (string_capability("cup") == nullptr) {
    error = std::string("the terminal \"") + name + "\" cannot place the cursor";
    endwin();
    delscreen(terminal.handle);
    terminal.handle = nullptr;
    return false;
  }
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  // cbreak, not raw: Ctrl-C still raises SIGINT.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  if (has_colors() && !no_colour_requested() && start_color() == OK) {
    terminal.colours = COLORS;
    terminal.colour = COLORS >= 8;
  }
  choose_glyphs(terminal);
  bind_terminal_keys(terminal, termname());
  arm_restore();
  terminal.shown_valid = false;
  return true;
}

void suspend_terminal(Terminal& terminal) {
  if (terminal.handle == nullptr || isendwin()) return;
  disarm_terminal_restore();
  endwin();
  terminal.shown_valid = false;
}

void close_terminal(Terminal& terminal) {
  if (terminal.handle == nullptr) return;
  // A terminal without an alternate screen keeps what was last drawn: leave
  // it blank, as the program leaves the screen when it ends.
  if (!isendwin()) {
    erase();
    refresh();
  }
  suspend_terminal(terminal);
  delscreen(terminal.handle);
  terminal.handle = nullptr;
}

void show_screen(Terminal& terminal, const Video& video) {
  if (isendwin()) arm_restore();
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!terminal.too_small || !terminal.shown_valid) show_notice();
    terminal.too_small = true;
    terminal.shown_valid = true;
    return;
  }
  if (terminal.too_small || !terminal.shown_valid) {
    terminal.too_small = false;
    clear();
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) draw_cell(terminal, row, column, video.cells[row][column]);
  } else {
    for (const CellRun& run : changed_runs(terminal.shown, video.cells))
      for (int column = run.column; column < run.column + run.length; ++column)
        draw_cell(terminal, run.row, column, video.cells[run.row][column]);
  }
  std::memcpy(terminal.shown, video.cells, sizeof terminal.shown);
  terminal.shown_valid = true;
  move(video.cursor_row, video.cursor_column);
  curs_set(1);
  refresh();
}

TerminalInput read_terminal_key(Terminal& terminal, KeyPress& key, int timeout_ms) {
  timeout(timeout_ms);
  wint_t ch;
  int kind = get_wch(&ch);
  if (kind == ERR) return input_ended(terminal) ? TerminalInput::closed : TerminalInput::nothing;
  terminal.empty_ready_reads = 0;
  if (kind == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      terminal.shown_valid = false;
      return TerminalInput::resized;
    }
    for (const KeyBinding& binding : terminal.keys)
      if (binding.code == static_cast<int>(ch)) {
        key = binding.key;
        return TerminalInput::key;
      }
    return TerminalInput::ignored;
  }
  if (ch == 27) {
    // ncurses has waited the escape delay: what follows at once belongs to Esc.
    timeout(0);
    wint_t next;
    int next_kind = get_wch(&next);
    if (next_kind == ERR) {
      key = KeyPress{27, 0};
      return TerminalInput::key;
    }
    if (next_kind == KEY_CODE_YES) {
      ungetch(static_cast<int>(next));
    } else if (next == '[' || next == 'O') {
      drop_sequence(next);
      return TerminalInput::ignored;
    } else if (decode_alt_key(next, key)) {
      return TerminalInput::key;
    } else {
      unget_wch(static_cast<wchar_t>(next));
    }
    key = KeyPress{27, 0};
    return TerminalInput::key;
  }
  return decode_character(ch, key) ? TerminalInput::key : TerminalInput::ignored;
}
