#include "platform/terminal/key_reader.h"

#include <cwchar>

#include "platform/terminal/key_decoder.h"
#include "platform/utf8.h"

namespace {

constexpr char32_t kEsc = 27;
constexpr int kMouseReportBytes = 3;  // button, column and row after ESC [ M
constexpr size_t kLongestKept = 32;   // a longer sequence is still dropped whole, but not kept whole

bool is_byte(const InputUnit& unit) { return unit.kind == InputUnit::Kind::byte; }

bool is_byte_in(const InputUnit& unit, char32_t low, char32_t high) {
  return is_byte(unit) && unit.value >= low && unit.value <= high;
}

// A unit that belongs to what follows.
void give_back(InputSeam& input, const InputUnit& unit) {
  if (unit.kind != InputUnit::Kind::nothing) input.unget(unit);
}

TerminalInput dropped_whole(const std::u32string& bytes, DroppedInput& dropped) {
  dropped.bytes = bytes;
  return TerminalInput::ignored;
}

TerminalInput sequence_key(const TerminalKeyboard& keyboard, const std::u32string& sequence, KeyPress& key,
                           DroppedInput& dropped) {
  std::string bytes(sequence.begin(), sequence.end());
  for (const SequenceBinding& binding : keyboard.sequences)
    if (binding.bytes == bytes) {
      key = binding.key;
      return TerminalInput::key;
    }
  return dropped_whole(sequence, dropped);
}

// An X10 mouse report, ESC [ M and three bytes of any value: the rest after the M.
TerminalInput drop_mouse_report(InputSeam& input, DroppedInput& dropped) {
  std::u32string report = U"\033[M";
  for (int k = 0; k < kMouseReportBytes; ++k) {
    InputUnit unit = input.get(kSequenceWaitMs);
    if (!is_byte(unit)) {
      give_back(input, unit);
      break;
    }
    report.push_back(unit.value);
  }
  return dropped_whole(report, dropped);
}

// The rest of a sequence after Esc and its introducer ([ for CSI, O for SS3):
// parameters and intermediates up to the final byte (an SGR mouse report among
// them). A unit that can be no part of it (Esc, a control character) ends it
// and begins what follows.
TerminalInput read_sequence(InputSeam& input, const TerminalKeyboard& keyboard, char32_t introducer, KeyPress& key,
                            DroppedInput& dropped) {
  std::u32string sequence = {kEsc, introducer};
  for (;;) {
    InputUnit unit = input.get(kSequenceWaitMs);
    if (!is_byte_in(unit, 0x20, 0x7E)) {
      give_back(input, unit);
      return dropped_whole(sequence, dropped);
    }
    char32_t c = unit.value;
    if (c == 'M' && sequence == U"\033[") return drop_mouse_report(input, dropped);
    if (sequence.size() < kLongestKept) sequence.push_back(c);
    // The Linux console's F1 to F5 are ESC [ [ and one letter more.
    if (c >= 0x40 && sequence != U"\033[[") return sequence_key(keyboard, sequence, key, dropped);
  }
}

// After Esc: what follows at once belongs to it (the terminal has waited the
// escape delay for it already).
TerminalInput read_after_escape(InputSeam& input, const TerminalKeyboard& keyboard, KeyPress& key,
                                DroppedInput& dropped) {
  InputUnit next = input.get(0);
  if (is_byte_in(next, '[', '[') || is_byte_in(next, 'O', 'O'))
    return read_sequence(input, keyboard, next.value, key, dropped);
  if (is_byte(next) && decode_alt_key(next.value, key)) return TerminalInput::key;
  give_back(input, next);
  key = KeyPress{27, 0};
  return TerminalInput::key;
}

// The character that byte `lead` of 80h or more begins: a well-formed UTF-8
// sequence, whose bytes follow at once, or in another locale that byte's own
// character. False for bytes that form none, which go to `bytes`; a unit that
// cannot continue the sequence begins what follows.
bool read_wide_character(InputSeam& input, uint8_t lead, char32_t& character, std::u32string& bytes) {
  bytes.assign(1, lead);
  if (!input.utf8) {
    wint_t wide = btowc(lead);
    character = static_cast<char32_t>(wide);
    return wide != WEOF;
  }
  int length = utf8_length(lead);
  if (length == 0) return false;
  uint8_t sequence[4] = {lead};
  for (int k = 1; k < length; ++k) {
    InputUnit next = input.get(0);
    if (!is_byte(next) || !utf8_continues(lead, k, static_cast<uint8_t>(next.value))) {
      give_back(input, next);
      return false;
    }
    sequence[k] = static_cast<uint8_t>(next.value);
    bytes.push_back(next.value);
  }
  character = utf8_value(sequence, length);
  return true;
}

// One key or what is no key, as take_key reads it; a paste marker is a key here.
TerminalInput take_unit(InputSeam& input, const TerminalKeyboard& keyboard, KeyPress& key, DroppedInput& dropped,
                        int wait_ms) {
  dropped = DroppedInput{};
  InputUnit unit = input.get(wait_ms);
  switch (unit.kind) {
    case InputUnit::Kind::nothing: return TerminalInput::nothing;
    case InputUnit::Kind::resized: return TerminalInput::resized;
    case InputUnit::Kind::code:
      for (const KeyBinding& binding : keyboard.keys)
        if (binding.code == static_cast<int>(unit.value)) {
          key = binding.key;
          return TerminalInput::key;
        }
      dropped.code = static_cast<int>(unit.value);
      return TerminalInput::ignored;
    case InputUnit::Kind::byte: break;
  }
  if (unit.value == kEsc) return read_after_escape(input, keyboard, key, dropped);
  char32_t character = unit.value;
  std::u32string bytes(1, character);
  if (character >= 0x80 && !read_wide_character(input, static_cast<uint8_t>(character), character, bytes))
    return dropped_whole(bytes, dropped);
  if (decode_character(character, key)) return TerminalInput::key;
  return dropped_whole(bytes, dropped);
}

bool is_marker(const KeyPress& key, uint8_t scan) { return key.ch == 0 && key.scan == scan; }

// A paste after its start marker, up to its end marker. Keys inside it (an
// escape sequence ncurses knew, another start marker) are no keys; a resize
// inside it is seen by the screen's next show, which follows every paste.
TerminalInput read_paste(InputSeam& input, const TerminalKeyboard& keyboard, std::string& pasted) {
  bool line_ended = false;  // after a CR or LF nothing is text of the line
  for (;;) {
    KeyPress key;
    DroppedInput dropped;
    TerminalInput got = take_unit(input, keyboard, key, dropped, kPasteWaitMs);
    if (got == TerminalInput::nothing || (got == TerminalInput::key && is_marker(key, kPasteEndScan))) break;
    if (got != TerminalInput::key || key.ch == 0) continue;
    if (key.ch == '\r' || key.ch == '\n') line_ended = true;
    if (!line_ended && key.ch >= 0x20 && pasted.size() < kPasteKept) pasted.push_back(static_cast<char>(key.ch));
  }
  return TerminalInput::pasted;
}

}  // namespace

TerminalInput take_key(InputSeam& input, const TerminalKeyboard& keyboard, KeyPress& key, DroppedInput& dropped,
                       std::string& pasted, int wait_ms) {
  pasted.clear();
  KeyPress got;
  TerminalInput result = take_unit(input, keyboard, got, dropped, wait_ms);
  if (result == TerminalInput::key && is_marker(got, kPasteStartScan)) return read_paste(input, keyboard, pasted);
  if (result == TerminalInput::key && is_marker(got, kPasteEndScan)) return TerminalInput::pasted;
  if (result == TerminalInput::key) key = got;
  return result;
}
