#include "platform/terminal/handover.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cwchar>
#include <string>

#include "platform/signals.h"
#include "platform/terminal/curses_wide.h"

namespace {

constexpr int kBreakPollMs = 50;    // how soon a break flag is noticed while waiting
constexpr int kSequenceBytes = 64;  // more than any key sends at once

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

// The rest of a key's sequence (an escape sequence, a UTF-8 character) arrives
// at once after its first byte; it is read and dropped, so that none of it
// reaches the program as a key of its own.
void drop_rest_of_key(int fd) {
  unsigned char byte;
  for (int n = 0; n < kSequenceBytes; ++n) {
    struct pollfd input = {fd, POLLIN, 0};
    if (poll(&input, 1, get_escdelay()) <= 0 || read(fd, &byte, 1) != 1) return;
  }
}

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
  write_message_row(terminal, video);
  TerminalInput result = TerminalInput::nothing;
  while (break_signal() == 0) {
    // Stopped by Ctrl-Z and continued by fg: the shell has set its own modes meanwhile.
    if (take_continue_signal()) {
      if (terminal_input) set_key_modes(fd, line_modes);
      write_message_row(terminal, video);
    }
    struct pollfd input = {fd, POLLIN, 0};
    if (poll(&input, 1, kBreakPollMs) <= 0) continue;
    unsigned char byte;
    ssize_t n = read(fd, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      result = TerminalInput::closed;
      break;
    }
    if (byte == 27 || byte >= 0x80) drop_rest_of_key(fd);
    key = KeyPress{byte == 0 ? static_cast<uint8_t>(' ') : byte, 0};  // a NUL would announce a scan code
    result = TerminalInput::key;
    break;
  }
  if (terminal_input) tcsetattr(fd, TCSANOW, &line_modes);
  write_all(terminal.output_fd, "\r\n");
  return result;
}
