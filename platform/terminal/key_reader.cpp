#include "platform/terminal/key_reader.h"

#include <cwchar>

#include "platform/terminal/key_decoder.h"
#include "platform/utf8.h"

namespace {

constexpr char32_t kEsc = 27;
constexpr int kMouseReportBytes = 3;  // button, column and row after ESC [ M

bool is_byte(const InputUnit& unit) { return unit.kind == InputUnit::Kind::byte; }

bool is_byte_in(const InputUnit& unit, char32_t low, char32_t high) {
  return is_byte(unit) && unit.value >= low && unit.value <= high;
}

// A unit that belongs to what follows.
void give_back(InputSeam& input, const InputUnit& unit) {
  if (unit.kind != InputUnit::Kind::nothing) input.unget(unit);
}

// Drops the rest of an escape sequence that no key matched: after CSI its
// parameter and intermediate bytes and its final byte (an SGR mouse report
// among them), after SS3 its one character. A unit that can end no sequence
// (Esc, a control character) begins what follows.
void drop_sequence(InputSeam& input, char32_t introducer) {
  InputUnit unit = input.get(0);
  if (introducer == '[')
    while (is_byte_in(unit, 0x20, 0x3F)) unit = input.get(0);
  if (!is_byte_in(unit, 0x40, 0x7E)) give_back(input, unit);
}

// An X10 mouse report, ESC [ M and three bytes of any value: the rest after the M.
void drop_mouse_report(InputSeam& input) {
  for (int k = 0; k < kMouseReportBytes; ++k) {
    InputUnit unit = input.get(0);
    if (!is_byte(unit)) {
      give_back(input, unit);
      return;
    }
  }
}

// After Esc: what follows at once belongs to it (the terminal has waited the
// escape delay for it already).
TerminalInput read_after_escape(InputSeam& input, KeyPress& key) {
  InputUnit next = input.get(0);
  if (is_byte_in(next, '[', '[')) {
    InputUnit after = input.get(0);
    if (is_byte_in(after, 'M', 'M')) {
      drop_mouse_report(input);
    } else {
      give_back(input, after);
      drop_sequence(input, '[');
    }
    return TerminalInput::ignored;
  }
  if (is_byte_in(next, 'O', 'O')) {
    drop_sequence(input, 'O');
    return TerminalInput::ignored;
  }
  if (is_byte(next) && decode_alt_key(next.value, key)) return TerminalInput::key;
  give_back(input, next);
  key = KeyPress{27, 0};
  return TerminalInput::key;
}

// The character that byte `lead` of 80h or more begins: a well-formed UTF-8
// sequence, whose bytes follow at once, or in another locale that byte's own
// character. False for bytes that form none; a unit that cannot continue the
// sequence begins what follows.
bool read_wide_character(InputSeam& input, uint8_t lead, char32_t& character) {
  if (!input.utf8) {
    wint_t wide = btowc(lead);
    character = static_cast<char32_t>(wide);
    return wide != WEOF;
  }
  int length = utf8_length(lead);
  if (length == 0) return false;
  uint8_t bytes[4] = {lead};
  for (int k = 1; k < length; ++k) {
    InputUnit next = input.get(0);
    if (!is_byte(next) || !utf8_continues(lead, k, static_cast<uint8_t>(next.value))) {
      give_back(input, next);
      return false;
    }
    bytes[k] = static_cast<uint8_t>(next.value);
  }
  character = utf8_value(bytes, length);
  return true;
}

}  // namespace

TerminalInput read_key(InputSeam& input, const std::vector<KeyBinding>& keys, KeyPress& key, int wait_ms) {
  InputUnit unit = input.get(wait_ms);
  switch (unit.kind) {
    case InputUnit::Kind::nothing: return TerminalInput::nothing;
    case InputUnit::Kind::resized: return TerminalInput::resized;
    case InputUnit::Kind::code:
      for (const KeyBinding& binding : keys)
        if (binding.code == static_cast<int>(unit.value)) {
          key = binding.key;
          return TerminalInput::key;
        }
      return TerminalInput::ignored;
    case InputUnit::Kind::byte: break;
  }
  if (unit.value == kEsc) return read_after_escape(input, key);
  char32_t character = unit.value;
  if (character >= 0x80 && !read_wide_character(input, static_cast<uint8_t>(character), character))
    return TerminalInput::ignored;
  return decode_character(character, key) ? TerminalInput::key : TerminalInput::ignored;
}
