#include "platform/terminal/key_reader.h"

#include "platform/terminal/key_decoder.h"

namespace {

constexpr char32_t kEsc = 27;

bool is_character(const InputUnit& unit) { return unit.kind == InputUnit::Kind::character; }

// Drops the rest of an escape sequence that no key matched: CSI parameters and
// intermediates up to the final byte, or the one character after SS3.
void drop_sequence(InputSeam& input, char32_t introducer) {
  if (introducer == 'O') {
    input.get(0);
    return;
  }
  for (InputUnit unit = input.get(0); is_character(unit) && unit.value >= 0x20 && unit.value <= 0x3F;
       unit = input.get(0)) {
  }
}

// After Esc: what follows at once belongs to it (the terminal has waited the
// escape delay for it already).
TerminalInput read_after_escape(InputSeam& input, KeyPress& key) {
  InputUnit next = input.get(0);
  if (is_character(next) && (next.value == '[' || next.value == 'O')) {
    drop_sequence(input, next.value);
    return TerminalInput::ignored;
  }
  if (is_character(next) && decode_alt_key(next.value, key)) return TerminalInput::key;
  if (next.kind != InputUnit::Kind::nothing) input.unget(next);
  key = KeyPress{27, 0};
  return TerminalInput::key;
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
    case InputUnit::Kind::character: break;
  }
  if (unit.value == kEsc) return read_after_escape(input, key);
  return decode_character(unit.value, key) ? TerminalInput::key : TerminalInput::ignored;
}
