#pragma once
// Turning terminal input into PC keys, behind a small get/unget seam: the
// terminal's input gives bytes and the key codes ncurses recognised; tests
// give byte strings.
#include <functional>
#include <vector>

#include "platform/terminal/terminal.h"

/// One unit of terminal input.
struct InputUnit {
  enum class Kind { nothing, byte, code, resized };
  Kind kind = Kind::nothing;  ///< nothing: none came within the wait
  char32_t value = 0;         ///< the byte, or the key code ncurses recognised
};

/// Where the reader takes input from and gives back what it did not use; an
/// ungot unit is the next one got.
struct InputSeam {
  std::function<InputUnit(int wait_ms)> get;
  std::function<void(const InputUnit& unit)> unget;
  bool utf8 = true;  ///< bytes of 80h and up are UTF-8; else each is a character of the locale
};

/// Reads one key, waiting up to `wait_ms` for its first unit: a bound key
/// code, a typed character, Esc, or an Alt key from Esc and a letter or
/// digit. What is no key is dropped whole: an escape sequence that none of
/// these matched, a mouse report, bytes that form no character.
/// Never `closed`: only the terminal can tell that its input has ended.
TerminalInput read_key(InputSeam& input, const std::vector<KeyBinding>& keys, KeyPress& key, int wait_ms);
