#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"
#include "platform/terminal/curses_wide.h"
#include <term.h>

namespace {

constexpr int kEscapeDelayMs = 25;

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

// The terminal's description is looked at before anything is set up, so that a
// terminal that cannot show the screen is refused without a byte written to it.
bool usable_terminal(FILE* input, FILE* output, const char* term_name, std::string& error) {
  for (FILE* stream : {input, output}) {
    if (isatty(fileno(stream)) != 1) {
      error = std::string(stream == input ? "standard input" : "standard output") + " is not a terminal";
      return false;
    }
  }
  const char* name = term_name != nullptr ? term_name : std::getenv("TERM");
  int found = 0;
  if (name == nullptr || name[0] == '\0' || setupterm(name, fileno(output), &found) != OK) {
    error = name == nullptr || name[0] == '\0' ? std::string("TERM is not set")
                                                : std::string("cannot use the terminal \"") + name + "\"";
    return false;
  }
  // Cells are drawn where they belong: a terminal that cannot place the cursor
  // (such as "dumb") would show a jumble.
  bool places_cursor = !terminal_string("cup").empty();
  del_curterm(cur_term);
  if (!places_cursor) error = std::string("the terminal \"") + name + "\" cannot place the cursor";
  return places_cursor;
}

}  // namespace

void enter_program_modes(const TerminalScreen& display) {
  std::string reset = display.paste_off;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) reset += terminal_string(name);
  arm_terminal_restore(reset.c_str());
  wrap_stop_handler(display.output_fd, display.paste_off.c_str(), display.paste_on.c_str());
  write_all(display.output_fd, display.paste_on);
}

bool open_terminal(Terminal& terminal, FILE* input, FILE* output, const char* term_name, std::string& error) {
  if (!usable_terminal(input, output, term_name, error)) return false;
  set_character_locale();
  // The size comes from the terminal itself, at start and after each resize:
  // ncurses would otherwise keep whatever LINES and COLUMNS said. (use_env(FALSE)
  // would not do: ncurses then ignores the new size after a resize as well.)
  unsetenv("LINES");
  unsetenv("COLUMNS");
  remember_terminal_modes(fileno(output));
  terminal.keyboard.input_fd = fileno(input);
  terminal.output_fd = fileno(output);
  terminal.display.output_fd = terminal.output_fd;
  terminal.handle = newterm(term_name, output, input);
  if (terminal.handle == nullptr) {
    error = "cannot set up the terminal";
    return false;
  }
  set_term(terminal.handle);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
  // cbreak, not raw: Ctrl-C still raises SIGINT.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // A mouse report (from a terminal that a program before left in mouse
  // mode) reaches the key reader whole, which drops it; ncurses would stop
  // after its first bytes.
  keyok(KEY_MOUSE, FALSE);
  // Ctrl-S and Ctrl-Q are keys: with flow control on, Ctrl-S would freeze the
  // screen until Ctrl-Q. The modes so set are the ones ncurses puts back at
  // each resume; the shell's modes, flow control and all, come back at each suspension.
  struct termios modes;
  if (tcgetattr(terminal.output_fd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(terminal.output_fd, TCSANOW, &modes);
    def_prog_mode();
  }
  terminal.keyboard.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  set_up_display(terminal.display);
  // Bracketed paste where the terminal has it: pasted text comes between two
  // markers, so that none of it is taken for keys. A terminal without it
  // delivers a paste as typed keys, as it always has.
  terminal.display.paste_on = terminal_string("BE");
  terminal.display.paste_off = terminal_string("BD");
  if (terminal.display.paste_on.empty() || terminal.display.paste_off.empty())
    terminal.display.paste_on = terminal.display.paste_off = "";
  terminal.keyboard.brackets_paste = !terminal.display.paste_on.empty();
  bind_terminal_keys(terminal.keyboard, termname());
  enter_program_modes(terminal.display);
  return true;
}

void suspend_terminal(Terminal& terminal) {
  if (terminal.handle == nullptr || isendwin()) return;
  leave_cell_writer(terminal.display);
  write_all(terminal.display.output_fd, terminal.display.paste_off);
  disarm_terminal_restore();
  endwin();
  terminal.display.shown_valid = false;
}

void close_terminal(Terminal& terminal) {
  if (terminal.handle == nullptr) return;
  // A terminal without an alternate screen keeps what was last drawn: leave
  // it blank, as the program leaves the screen when it ends.
  if (!isendwin()) {
    leave_cell_writer(terminal.display);
    clear();
    refresh();
  }
  suspend_terminal(terminal);
  delscreen(terminal.handle);
  terminal.handle = nullptr;
}
