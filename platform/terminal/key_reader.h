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
/// A paste whose end marker does not come ends when no input came for this long.
constexpr int kPasteWaitMs = 1000;
/// The most of a paste's text that is kept; the rest is read and dropped.
constexpr size_t kPasteKept = 1024;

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
/// Text between the two paste markers (kPasteStartScan, kPasteEndScan) is
/// `pasted`, never keys: `pasted` then holds its code-page characters up to
/// its first CR or LF, without control characters, at most kPasteKept of
/// them; the rest of it is read and dropped. A paste whose end marker does not
/// come ends once no input came for kPasteWaitMs; an end marker without a
/// start is an empty paste.
/// Never `closed`: only the terminal can tell that its input has ended.
TerminalInput take_key(InputSeam& input, const TerminalKeyboard& keyboard, KeyPress& key, DroppedInput& dropped,
                       std::string& pasted, int wait_ms);
