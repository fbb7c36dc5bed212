#include <cstdlib>

#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace {

// Key codes of our own for sequences that terminfo does not list; above every
// code ncurses hands out.
constexpr int kFirstOwnCode = 2048;

bool is_bound(const TerminalKeyboard& keyboard, int code) {
  for (const KeyBinding& binding : keyboard.keys)
    if (binding.code == code) return true;
  return false;
}

void bind_code(TerminalKeyboard& keyboard, int code, KeyPress key) {
  if (!is_bound(keyboard, code)) keyboard.keys.push_back(KeyBinding{code, key});
}

// A sequence the terminal sends: when ncurses knows it already, the code it
// reports stands for `scan` unless that code has a meaning of its own;
// otherwise ncurses learns it under a code of ours.
void bind_sequence(TerminalKeyboard& keyboard, const char* sequence, uint8_t scan, int& next_code) {
  int code = key_defined(sequence);
  if (code == 0 && define_key(sequence, next_code) == OK) code = next_code++;
  if (code > 0) bind_code(keyboard, code, KeyPress{0, scan});
}

// Every escape sequence ncurses knows for a bound code, with the key the code
// stands for.
void list_sequences(TerminalKeyboard& keyboard) {
  keyboard.sequences.clear();
  for (const KeyBinding& binding : keyboard.keys)
    for (int count = 0;; ++count) {
      char* bytes = keybound(binding.code, count);
      if (bytes == nullptr) break;
      if (bytes[0] == '\033') keyboard.sequences.push_back(SequenceBinding{bytes, binding.key});
      std::free(bytes);
    }
}

}  // namespace

void bind_terminal_keys(TerminalKeyboard& keyboard, const char* term_name) {
  keyboard.keys.clear();
  static constexpr struct {
    int code;
    uint8_t scan;
  } kCursesKeys[] = {
      {KEY_UP, scan::kUp},       {KEY_DOWN, scan::kDown},     {KEY_LEFT, scan::kLeft},
      {KEY_RIGHT, scan::kRight}, {KEY_HOME, scan::kHome},     {KEY_END, scan::kEnd},
      {KEY_PPAGE, scan::kPgUp},  {KEY_NPAGE, scan::kPgDn},    {KEY_IC, scan::kInsert},
      {KEY_DC, scan::kDelete},   {KEY_BTAB, scan::kShiftTab}, {KEY_A1, scan::kHome},
      {KEY_A3, scan::kPgUp},     {KEY_C1, scan::kEnd},        {KEY_C3, scan::kPgDn},
  };
  for (const auto& k : kCursesKeys) bind_code(keyboard, k.code, KeyPress{0, k.scan});
  bind_code(keyboard, KEY_ENTER, KeyPress{13, 0});
  bind_code(keyboard, KEY_BACKSPACE, KeyPress{8, 0});
  int shift_base = shift_function_base(term_name);
  for (int n = 1; n <= 63; ++n) {
    uint8_t scan = function_key_scan(n, shift_base);
    if (scan != 0) bind_code(keyboard, KEY_F(n), KeyPress{0, scan});
  }

  int next_code = kFirstOwnCode;
  // Ctrl-Home and Ctrl-End are extended capabilities, whose ncurses codes
  // differ from terminal to terminal: found by name.
  for (const auto& named : {std::pair{"kHOM5", scan::kCtrlHome}, std::pair{"kEND5", scan::kCtrlEnd}}) {
    const char* sequence = tigetstr(named.first);
    if (sequence != nullptr && sequence != reinterpret_cast<const char*>(-1))
      bind_sequence(keyboard, sequence, named.second, next_code);
  }
  for (int i = 0; i < kKnownSequenceCount; ++i)
    bind_sequence(keyboard, kKnownSequences[i].bytes, kKnownSequences[i].scan, next_code);
  if (keyboard.brackets_paste) {
    // The markers around pasted text; xterm's where terminfo names none.
    std::string start = terminal_string("PS"), end = terminal_string("PE");
    bind_sequence(keyboard, start.empty() ? "\033[200~" : start.c_str(), kPasteStartScan, next_code);
    bind_sequence(keyboard, end.empty() ? "\033[201~" : end.c_str(), kPasteEndScan, next_code);
  }
  list_sequences(keyboard);
}
