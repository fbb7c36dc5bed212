#include "platform/terminal/handover.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cwchar>
#include <deque>
#include <string>

#include "platform/signals.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_reader.h"

namespace {

constexpr int kBreakPollMs = 50;  // how soon a break flag is noticed while waiting

// The message row as the terminal shows its characters, in the locale's
// encoding; blanks at its end are left out, except up to the cursor.
std::string message_row(const Terminal& terminal, const Video& video) {
  const int row = kScreenRows - 1;
  int end = kScreenColumns;
  while (end > 0 && video.cells[row][end - 1].ch == ' ') --end;
  if (video.cursor_row == row && video.cursor_column > end) end = video.cursor_column;
  std::string text;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (int column = 0; column < end; ++column) {
    size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(terminal.display.glyphs[video.cells[row][column].ch]), &state);
    if (n == static_cast<size_t>(-1)) text += '?';
    else text.append(bytes, n);
  }
  return text;
}

int terminal_rows(const Terminal& terminal) {
  struct winsize size;
  if (ioctl(terminal.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return LINES;
}

// The message row on the terminal's last row, which is cleared first.
void write_message_row(const Terminal& terminal, const Video& video) {
  std::string out = "\r";
  std::string move = terminal_string("cup");
  if (!move.empty()) out += tiparm(move.c_str(), terminal_rows(terminal) - 1, 0);
  out += terminal_string("el");
  write_all(terminal.output_fd, out + message_row(terminal, video));
}

// One key, without echo or line editing; signals (Ctrl-C) as the shell has them.
void set_key_modes(int fd, const struct termios& line_modes) {
  struct termios modes = line_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &modes);
}

// The terminal's input read byte by byte for the key reader, which decodes
// it as on the program's own screen: function keys and characters whole,
// pastes as pastes. After Esc the next byte may take the escape delay to
// come, as ncurses waits for it on the program's screen, so that a function
// key from a slow link is not taken for Esc and letters.
struct LineInput {
  int fd = -1;
  std::deque<InputUnit> given_back;
  bool ended = false;        ///< the input has ended (the terminal hung up)
  bool after_escape = false;  ///< the last byte read was Esc

  InputUnit get(int wait_ms) {
    if (!given_back.empty()) {
      InputUnit unit = given_back.front();
      given_back.pop_front();
      return unit;
    }
    struct pollfd input = {fd, POLLIN, 0};
    if (poll(&input, 1, after_escape ? std::max(wait_ms, get_escdelay()) : wait_ms) <= 0) return InputUnit{};
    unsigned char byte;
    ssize_t n = read(fd, &byte, 1);
    after_escape = n == 1 && byte == 27;
    if (n == 1) return InputUnit{InputUnit::Kind::byte, byte};
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended = true;
    return InputUnit{};
  }
};

}  // namespace

void hand_over_terminal(Terminal& terminal) {
  begin_terminal_handover();
  suspend_terminal(terminal);
  write_all(terminal.output_fd, terminal_string("clear"));
  terminal.had_foreground = tcgetpgrp(terminal.output_fd) == getpgrp();
}

void take_back_terminal(Terminal& terminal) {
  if (!terminal.had_foreground || tcgetpgrp(terminal.output_fd) == getpgrp()) return;
  // A process in the background that sets the foreground is stopped by SIGTTOU unless it blocks it.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(terminal.output_fd, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void end_handover(Terminal&) { end_terminal_handover(); }

TerminalInput read_line_mode_key(Terminal& terminal, const Video& video, KeyPress& key) {
  int fd = terminal.keyboard.input_fd;
  struct termios line_modes;
  bool terminal_input = tcgetattr(fd, &line_modes) == 0;
  if (terminal_input) set_key_modes(fd, line_modes);
  // The key is the program's: a paste here is no key either, and bracketed
  // paste is off again while Ctrl-Z has the program stopped and after a crash.
  const TerminalScreen& display = terminal.display;
  write_all(terminal.output_fd, display.paste_on);
  arm_terminal_restore(display.paste_off.c_str());
  begin_stop_writes(terminal.output_fd, display.paste_off.c_str(), display.paste_on.c_str());
  write_message_row(terminal, video);
  LineInput input;
  input.fd = fd;
  InputSeam seam{[&input](int wait_ms) { return input.get(wait_ms); },
                 [&input](const InputUnit& unit) { input.given_back.push_front(unit); }, terminal.keyboard.utf8};
  TerminalInput result = TerminalInput::nothing;
  while (break_signal() == 0) {
    // Stopped by Ctrl-Z and continued by fg: the shell has set its own modes meanwhile.
    if (take_continue_signal()) {
      if (terminal_input) set_key_modes(fd, line_modes);
      write_message_row(terminal, video);
    }
    DroppedInput dropped;
    std::string pasted;
    if (take_key(seam, terminal.keyboard, key, dropped, pasted, kBreakPollMs) == TerminalInput::key) {
      result = TerminalInput::key;
      break;
    }
    if (input.ended) {
      result = TerminalInput::closed;
      break;
    }
  }
  end_stop_writes();
  disarm_terminal_restore();
  write_all(terminal.output_fd, display.paste_off);
  if (terminal_input) tcsetattr(fd, TCSANOW, &line_modes);
  write_all(terminal.output_fd, "\r\n");
  return result;
}
