#pragma once
#include <cstdint>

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

/// Reads one key through DOS 08h: a non-zero character as itself, a zero and the
/// following scan code as 200 plus the scan code.
KeyCode read_key(Program& program);
