// Keys from the terminal: ncurses reads the bytes and recognises the
// sequences it was taught; key_reader.cpp makes PC keys of what it hands on.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <string>

#include "platform/signals.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_names.h"
#include "platform/terminal/key_reader.h"
#include "platform/terminal/terminal.h"

namespace {

// Bytes, not characters: the reader decodes them itself, so that bytes that
// form no character are dropped one by one and never hold up what follows.
InputUnit get_unit(int wait_ms) {
  timeout(wait_ms);
  int ch = getch();
  if (ch == ERR) return InputUnit{};
  if (ch == KEY_RESIZE) return InputUnit{InputUnit::Kind::resized, 0};
  if (ch >= KEY_MIN) return InputUnit{InputUnit::Kind::code, static_cast<char32_t>(ch)};
  return InputUnit{InputUnit::Kind::byte, static_cast<char32_t>(ch & 0xFF)};
}

void unget_unit(const InputUnit& unit) {
  switch (unit.kind) {
    case InputUnit::Kind::nothing: break;
    case InputUnit::Kind::resized: ungetch(KEY_RESIZE); break;
    case InputUnit::Kind::code:
    case InputUnit::Kind::byte: ungetch(static_cast<int>(unit.value)); break;
  }
}

// After a read that brought nothing: whether the input has ended. A hung-up
// terminal reports it; input at its end (a file, a closed pipe) keeps
// reporting itself ready while it holds no byte to read. Bytes that are
// there are input still to come, however undecodable.
bool input_ended(TerminalKeyboard& keyboard) {
  struct pollfd input = {keyboard.input_fd, POLLIN, 0};
  int pending = 0;
  if (poll(&input, 1, 0) <= 0 || (ioctl(keyboard.input_fd, FIONREAD, &pending) == 0 && pending > 0)) {
    keyboard.empty_ready_reads = 0;
    return false;
  }
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  return ++keyboard.empty_ready_reads >= 3;
}

}  // namespace

TerminalInput read_terminal_key(TerminalKeyboard& keyboard, KeyPress& key, int timeout_ms, std::string* not_a_key,
                                std::string* pasted) {
  InputSeam seam{get_unit, unget_unit, keyboard.utf8};
  DroppedInput dropped;
  std::string text;
  TerminalInput input = take_key(seam, keyboard, key, dropped, text, timeout_ms);
  if (pasted != nullptr) *pasted = text;
  if (input == TerminalInput::nothing) return input_ended(keyboard) ? TerminalInput::closed : TerminalInput::nothing;
  keyboard.empty_ready_reads = 0;
  if (input == TerminalInput::pasted && not_a_key != nullptr) *not_a_key = "pasted \"" + text + "\"";
  if (input == TerminalInput::ignored && not_a_key != nullptr) {
    const char* name = dropped.code != 0 ? keyname(dropped.code) : nullptr;
    *not_a_key = name != nullptr ? name : input_name(dropped.bytes);
  }
  return input;
}

TerminalInput wait_terminal_key(TerminalKeyboard& keyboard, KeyPress& key, std::string* not_a_key,
                                std::string* pasted) {
  // The signals that end or change the wait are held back while the input is
  // looked at and let in only while ppoll blocks, so that none coming in
  // between goes unnoticed until the next key.
  sigset_t wake, before;
  sigemptyset(&wake);
  add_break_signals(wake);
  sigaddset(&wake, SIGWINCH);
  sigprocmask(SIG_BLOCK, &wake, &before);
  TerminalInput input = read_terminal_key(keyboard, key, 0, not_a_key, pasted);
  if (input == TerminalInput::nothing && break_signal() == 0) {
    struct pollfd ready = {keyboard.input_fd, POLLIN, 0};
    ppoll(&ready, 1, nullptr, &before);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return input;
}
