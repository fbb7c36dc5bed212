#pragma once
// What terminal input means as PC keys, apart from the curses calls that read
// it: scan codes, the function-key numbering of each terminal family, the
// escape sequences terminfo may lack, and typed characters.
#include <cstdint>

#include "platform/console.h"

/// PC scan codes of the extended keys a terminal can deliver.
namespace scan {
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kF1 = 0x3B;        ///< F1 to F10 are 3Bh to 44h
constexpr uint8_t kShiftF1 = 0x54;   ///< Shift-F1 to Shift-F10 are 54h to 5Dh
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kInsert = 0x52;
constexpr uint8_t kDelete = 0x53;
constexpr uint8_t kCtrlEnd = 0x75;
constexpr uint8_t kCtrlHome = 0x77;
constexpr uint8_t kCtrlAt = 0x03;  ///< Ctrl-@ (Ctrl-Space): character 0, scan 3
}  // namespace scan

/// The number below Shift-F1 among terminfo's function keys kf1..kf63: 12 for
/// xterm, tmux and screen (Shift-F1 is kf13), 10 for the Linux console and
/// rxvt (Shift-F1 is kf11, sent as F11 is there).
int shift_function_base(const char* term_name);

/// The scan code of terminfo function key kf`n` on a terminal of that family,
/// or 0 when it is no key of the PC keyboard.
uint8_t function_key_scan(int n, int shift_base);

/// A sequence a terminal (or tmux in front of it) may send for a key that the
/// terminfo entry in use need not list.
struct KnownSequence {
  const char* bytes;
  uint8_t scan;
};
extern const KnownSequence kKnownSequences[];
extern const int kKnownSequenceCount;

/// A typed character as the PC keyboard delivers it: DEL (the usual Backspace)
/// as Backspace, others as their code-page character; false when the code page
/// has no such character.
bool decode_character(char32_t u, KeyPress& key);

/// Esc followed at once by a letter or digit is that key with Alt (an
/// extended key, so no command letter runs by mistake); false for others.
bool decode_alt_key(char32_t u, KeyPress& key);
