#pragma once
// Turning terminal input into PC keys, behind a small get/unget seam: the
// terminal's input gives bytes and the key codes ncurses recognised; tests
// give byte strings.
#include <functional>
#include <string>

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

/// How long the rest of an escape sequence that has begun may take to come,
/// byte after byte: a slow link may deliver a sequence in pieces.
constexpr int kSequenceWaitMs = 200;

/// Input that was no key: the bytes of a dropped escape sequence (Esc first)
/// or of what forms no character, or a key code that has no PC key.
struct DroppedInput {
  std::u32string bytes;
  int code = 0;  ///< a key code ncurses recognised and nothing is bound to
};

/// Reads one key, waiting up to `wait_ms` for its first unit: a bound key
/// code, a typed character, Esc, an Alt key from Esc and a letter or digit,
/// or an escape sequence of `keyboard.sequences`. What is no key is dropped
/// whole and named in `dropped`: every other escape sequence as ECMA-48
/// delimits it (parameters and intermediates 20h-3Fh, then one final byte
/// 40h-7Eh), however its bytes are spread over time within kSequenceWaitMs of
/// each other; a mouse report; bytes that form no character.
/// Never `closed`: only the terminal can tell that its input has ended.
TerminalInput take_key(InputSeam& input, const TerminalKeyboard& keyboard, KeyPress& key, DroppedInput& dropped,
                       int wait_ms);
