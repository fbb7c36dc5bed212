#pragma once
#include <cstdint>

#include "core/bounded_text.h"

#include "platform/console.h"

struct Program;

/// What the keyboard reader delivers: the character of a key, or 200 plus the
/// scan code of an extended key.
using KeyCode = uint16_t;

constexpr KeyCode kKeyBackspace = 8;
constexpr KeyCode kKeyTab = 9;
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyEsc = 27;
constexpr KeyCode kKeySpace = 32;
constexpr KeyCode kKeyShiftTab = 215;
constexpr KeyCode kKeyEscape = 256;  ///< Esc as the main loop renames it
constexpr KeyCode kKeyF1 = 259;      ///< F1 to F10 are 259 to 268
constexpr KeyCode kKeyShiftF1 = 284; ///< Shift-F1 to Shift-F10 are 284 to 293
constexpr KeyCode kKeyHome = 271;
constexpr KeyCode kKeyUp = 272;
constexpr KeyCode kKeyPgUp = 273;
constexpr KeyCode kKeyLeft = 275;
constexpr KeyCode kKeyRight = 277;
constexpr KeyCode kKeyEnd = 279;
constexpr KeyCode kKeyDown = 280;
constexpr KeyCode kKeyPgDn = 281;
constexpr KeyCode kKeyCtrlEnd = 317;
constexpr KeyCode kKeyCtrlHome = 319;

constexpr KeyCode function_key(int n) { return static_cast<KeyCode>(kKeyF1 + n - 1); }
constexpr KeyCode shift_function_key(int n) { return static_cast<KeyCode>(kKeyShiftF1 + n - 1); }

/// What a character of the code page beyond ASCII (80h to FFh) is where no
/// line is typed: no key that anything acts on. As a KeyCode, 200 to 255 would
/// be taken for extended keys (215 for Shift-Tab).
constexpr KeyCode kKeyNone = 0;

/// Reads one key through DOS 08h: its character, or character 0 and the scan
/// code that follows it.
KeyPress read_key_press(Program& program);
/// The KeyCode of a key: a character below 80h as itself, an extended key as 200
/// plus its scan code, a character from 80h up as kKeyNone.
KeyCode key_code(const KeyPress& key);
/// Reads one key and gives its KeyCode.
KeyCode read_key(Program& program);

/// Text pasted at a line prompt: code-page characters without controls, cut
/// to the 80 bytes of the longest line buffer, more than any line takes.
using PastedText = BoundedText<80>;
/// Reads one key at a line prompt, where pasted text counts as typed: as
/// read_key_press, or key {0, 0} with the text in `pasted` when text was pasted.
KeyPress read_line_key_press(Program& program, PastedText& pasted);
