#include "platform/terminal/key_decoder.h"

#include <cstring>
#include <initializer_list>

#include "platform/cp437.h"

int shift_function_base(const char* term_name) {
  for (const char* family : {"linux", "rxvt", "Eterm", "cons"})
    if (std::strncmp(term_name, family, std::strlen(family)) == 0) return 10;
  return 12;
}

uint8_t function_key_scan(int n, int shift_base) {
  if (n >= 1 && n <= 10) return static_cast<uint8_t>(scan::kF1 + n - 1);
  if (n > shift_base && n <= shift_base + 10) return static_cast<uint8_t>(scan::kShiftF1 + n - shift_base - 1);
  if (shift_base == 12 && n == 11) return scan::kF11;
  if (shift_base == 12 && n == 12) return scan::kF12;
  return 0;
}

const KnownSequence kKnownSequences[] = {
    {"\033[A", scan::kUp}, {"\033[B", scan::kDown}, {"\033[C", scan::kRight}, {"\033[D", scan::kLeft},
    {"\033OA", scan::kUp}, {"\033OB", scan::kDown}, {"\033OC", scan::kRight}, {"\033OD", scan::kLeft},
    {"\033[1~", scan::kHome}, {"\033[7~", scan::kHome}, {"\033[H", scan::kHome}, {"\033OH", scan::kHome},
    {"\033[4~", scan::kEnd}, {"\033[8~", scan::kEnd}, {"\033[F", scan::kEnd}, {"\033OF", scan::kEnd},
    {"\033[5~", scan::kPgUp}, {"\033[6~", scan::kPgDn}, {"\033[2~", scan::kInsert}, {"\033[3~", scan::kDelete},
    {"\033OP", scan::kF1}, {"\033OQ", scan::kF1 + 1}, {"\033OR", scan::kF1 + 2}, {"\033OS", scan::kF1 + 3},
    {"\033[11~", scan::kF1}, {"\033[12~", scan::kF1 + 1}, {"\033[13~", scan::kF1 + 2}, {"\033[14~", scan::kF1 + 3},
    {"\033[[A", scan::kF1}, {"\033[[B", scan::kF1 + 1}, {"\033[[C", scan::kF1 + 2}, {"\033[[D", scan::kF1 + 3},
    {"\033[[E", scan::kF1 + 4}, {"\033[15~", scan::kF1 + 4}, {"\033[17~", scan::kF1 + 5},
    {"\033[18~", scan::kF1 + 6}, {"\033[19~", scan::kF1 + 7}, {"\033[20~", scan::kF1 + 8},
    {"\033[21~", scan::kF1 + 9},
    // Shift-F1 to Shift-F10 as xterm and tmux send them.
    {"\033[1;2P", scan::kShiftF1}, {"\033[1;2Q", scan::kShiftF1 + 1}, {"\033[1;2R", scan::kShiftF1 + 2},
    {"\033[1;2S", scan::kShiftF1 + 3}, {"\033[15;2~", scan::kShiftF1 + 4}, {"\033[17;2~", scan::kShiftF1 + 5},
    {"\033[18;2~", scan::kShiftF1 + 6}, {"\033[19;2~", scan::kShiftF1 + 7}, {"\033[20;2~", scan::kShiftF1 + 8},
    {"\033[21;2~", scan::kShiftF1 + 9},
    // Shift-F1 to Shift-F4 in the SS3 forms of older xterm settings and Konsole.
    {"\033O2P", scan::kShiftF1}, {"\033O2Q", scan::kShiftF1 + 1}, {"\033O2R", scan::kShiftF1 + 2},
    {"\033O2S", scan::kShiftF1 + 3}, {"\033O1;2P", scan::kShiftF1}, {"\033O1;2Q", scan::kShiftF1 + 1},
    {"\033O1;2R", scan::kShiftF1 + 2}, {"\033O1;2S", scan::kShiftF1 + 3},
    // Shift-F1 to Shift-F10 as the VT220 numbers them (F11 to F20), sent by the
    // Linux console and PuTTY whatever TERM says.
    {"\033[23~", scan::kShiftF1}, {"\033[24~", scan::kShiftF1 + 1}, {"\033[25~", scan::kShiftF1 + 2},
    {"\033[26~", scan::kShiftF1 + 3}, {"\033[28~", scan::kShiftF1 + 4}, {"\033[29~", scan::kShiftF1 + 5},
    {"\033[31~", scan::kShiftF1 + 6}, {"\033[32~", scan::kShiftF1 + 7}, {"\033[33~", scan::kShiftF1 + 8},
    {"\033[34~", scan::kShiftF1 + 9},
    // Ctrl-Home and Ctrl-End: xterm and tmux (CSI and SS3, with and without the 1;),
    // VT220 numbering, then rxvt.
    {"\033[1;5H", scan::kCtrlHome}, {"\033[1;5F", scan::kCtrlEnd}, {"\033O5H", scan::kCtrlHome},
    {"\033O5F", scan::kCtrlEnd}, {"\033O1;5H", scan::kCtrlHome}, {"\033O1;5F", scan::kCtrlEnd},
    {"\033[1;5~", scan::kCtrlHome}, {"\033[4;5~", scan::kCtrlEnd}, {"\033[7;5~", scan::kCtrlHome},
    {"\033[8;5~", scan::kCtrlEnd}, {"\033[7^", scan::kCtrlHome}, {"\033[8^", scan::kCtrlEnd},
    {"\033[Z", scan::kShiftTab},
};
const int kKnownSequenceCount = sizeof kKnownSequences / sizeof kKnownSequences[0];

bool decode_character(char32_t u, KeyPress& key) {
  if (u == 0x7F) key = KeyPress{8, 0};
  else if (u == 0) key = KeyPress{0, scan::kCtrlAt};
  else if (u < 0x80) key = KeyPress{static_cast<uint8_t>(u), 0};
  else {
    int ch = cp437_from_unicode(u);
    if (ch < 0) return false;
    key = KeyPress{static_cast<uint8_t>(ch), 0};
  }
  return true;
}

bool decode_alt_key(char32_t u, KeyPress& key) {
  // Scan codes of the letter keys in keyboard order, rows Q..P, A..L, Z..M.
  static constexpr struct {
    const char* letters;
    uint8_t first_scan;
  } kRows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  if (u >= 'A' && u <= 'Z') u = u - 'A' + 'a';
  if (u >= '1' && u <= '9') {
    key = KeyPress{0, static_cast<uint8_t>(0x78 + (u - '1'))};
    return true;
  }
  if (u == '0') {
    key = KeyPress{0, 0x81};
    return true;
  }
  for (const auto& row : kRows) {
    const char* at = u < 0x80 && u != 0 ? std::strchr(row.letters, static_cast<int>(u)) : nullptr;
    if (at != nullptr) {
      key = KeyPress{0, static_cast<uint8_t>(row.first_scan + (at - row.letters))};
      return true;
    }
  }
  return false;
}
