// Fuzzes the key reader through its get/unget seam: the input is a stream of
// terminal input units, read as keys in a UTF-8 and in a single-byte locale.
// Every key read must be one the PC keyboard table holds, every read must use
// at least one unit, what it gives back must be what it took last, and input
// that is no key must be dropped as the very units it took.
//
// Input bytes are byte units, except that FEh begins a unit of another kind
// with the byte after it: FEh itself; below 40h a pause of 8 ms that many
// times; 40h-7Fh a key code ncurses recognised (1000 on, the first 16 bound);
// 80h and up a resize.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_reader.h"

namespace {

constexpr uint8_t kEscape = 0xFE;
constexpr int kFirstCode = 1000;
constexpr int kBoundCodes = 16;
constexpr int kPauseStepMs = 8;
constexpr int kKeyWaitMs = 50;

[[noreturn]] void fail(const char* what, size_t at) {
  std::fprintf(stderr, "%s, at unit %zu\n", what, at);
  std::abort();
}

std::deque<InputUnit> units_of(const uint8_t* data, size_t size) {
  std::deque<InputUnit> units;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != kEscape || i + 1 == size) {
      units.push_back(InputUnit{InputUnit::Kind::byte, data[i]});
      continue;
    }
    uint8_t b = data[++i];
    if (b == kEscape) units.push_back(InputUnit{InputUnit::Kind::byte, b});
    else if (b < 0x40) units.push_back(InputUnit{InputUnit::Kind::nothing, static_cast<char32_t>(b * kPauseStepMs)});
    else if (b < 0x80) units.push_back(InputUnit{InputUnit::Kind::code, static_cast<char32_t>(kFirstCode + b - 0x40)});
    else units.push_back(InputUnit{InputUnit::Kind::resized, 0});
  }
  return units;
}

// The known sequences, and the first codes bound to the keys of the cursor pad.
TerminalKeyboard fuzz_keyboard() {
  static constexpr uint8_t kPad[] = {scan::kUp,   scan::kDown, scan::kLeft,   scan::kRight,
                                     scan::kHome, scan::kEnd,  scan::kInsert, scan::kDelete};
  TerminalKeyboard keyboard;
  for (int i = 0; i < kBoundCodes; ++i)
    keyboard.keys.push_back(KeyBinding{kFirstCode + i, KeyPress{0, kPad[i % sizeof kPad]}});
  for (int i = 0; i < kKnownSequenceCount; ++i)
    keyboard.sequences.push_back(SequenceBinding{kKnownSequences[i].bytes, KeyPress{0, kKnownSequences[i].scan}});
  keyboard.sequences.push_back(SequenceBinding{"\033[200~", KeyPress{0, kPasteStartScan}});
  keyboard.sequences.push_back(SequenceBinding{"\033[201~", KeyPress{0, kPasteEndScan}});
  return keyboard;
}

// The keys a PC keyboard delivers, written out apart from the code under test:
// characters, Ctrl-@, Alt with a letter or digit, and the extended keys bound.
bool in_key_table(const TerminalKeyboard& keyboard, const KeyPress& key) {
  if (key.ch != 0) return key.scan == 0;
  uint8_t s = key.scan;
  if (s == scan::kCtrlAt || (s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32) ||
      (s >= 0x78 && s <= 0x81))
    return true;
  if (s == kPasteStartScan || s == kPasteEndScan) return false;  // markers, never keys
  for (const KeyBinding& binding : keyboard.keys)
    if (binding.key.scan == s) return true;
  for (const SequenceBinding& binding : keyboard.sequences)
    if (binding.key.scan == s) return true;
  return false;
}

// Input as a terminal delivers it; a pause outwaits a get that waits less.
// It keeps what each get took, so that an unget can be held to it.
struct FuzzInput {
  std::deque<InputUnit> units;
  std::vector<InputUnit> taken;  // by the current read, in order, pauses included
  bool may_unget = false;        // a unit was got and not yet given back
  size_t at = 0;                 // units used before the current read

  InputUnit get(int wait_ms) {
    while (!units.empty() && units.front().kind == InputUnit::Kind::nothing) {
      InputUnit pause = units.front();
      units.pop_front();
      taken.push_back(pause);
      if (static_cast<int>(pause.value) > wait_ms) return InputUnit{};
    }
    if (units.empty()) return InputUnit{};
    InputUnit unit = units.front();
    units.pop_front();
    taken.push_back(unit);
    may_unget = true;
    return unit;
  }

  void unget(const InputUnit& unit) {
    if (!may_unget || taken.empty() || taken.back().kind != unit.kind || taken.back().value != unit.value)
      fail("gave back a unit it did not take last", at + taken.size());
    may_unget = false;
    taken.pop_back();
    units.push_front(unit);
  }
};

// The byte values of the units a read took, pauses left out.
std::u32string taken_bytes(const std::vector<InputUnit>& taken, bool& only_bytes) {
  std::u32string bytes;
  only_bytes = true;
  for (const InputUnit& unit : taken) {
    if (unit.kind == InputUnit::Kind::byte) bytes.push_back(unit.value);
    else if (unit.kind != InputUnit::Kind::nothing) only_bytes = false;
  }
  return bytes;
}

void check_read(const TerminalKeyboard& keyboard, const FuzzInput& input, TerminalInput result, const KeyPress& key,
                const DroppedInput& dropped, const std::string& pasted) {
  bool only_bytes = false;
  std::u32string bytes = taken_bytes(input.taken, only_bytes);
  size_t at = input.at;
  switch (result) {
    case TerminalInput::nothing:
      if (!bytes.empty() || !only_bytes) fail("no key from units that were there", at);
      break;
    case TerminalInput::key:
      if (!in_key_table(keyboard, key)) fail("a key outside the key table", at);
      if (bytes.empty() && only_bytes) fail("a key from no input", at);
      break;
    case TerminalInput::ignored:
      if (dropped.code != 0) {
        if (input.taken.empty() || input.taken.back().kind != InputUnit::Kind::code ||
            static_cast<int>(input.taken.back().value) != dropped.code || !bytes.empty())
          fail("a dropped key code that was not the unit read", at);
      } else if (dropped.bytes.empty() || !only_bytes || bytes.compare(0, dropped.bytes.size(), dropped.bytes) != 0) {
        fail("dropped bytes that are not the bytes read", at);
      }
      break;
    case TerminalInput::resized:
      if (input.taken.empty() || input.taken.back().kind != InputUnit::Kind::resized || !bytes.empty())
        fail("a resize that was not the unit read", at);
      break;
    case TerminalInput::pasted:
      if (bytes.size() < 6 || bytes.compare(0, 4, U"\033[20") != 0 || (bytes[4] != '0' && bytes[4] != '1') ||
          bytes[5] != '~')
        fail("a paste that did not begin with a marker", at);
      for (char ch : pasted)
        if (static_cast<uint8_t>(ch) < 0x20) fail("a control character in pasted text", at);
      if (pasted.size() > kPasteKept) fail("more pasted text than is kept", at);
      break;
    case TerminalInput::closed: fail("closed by the reader", at);
  }
}

void read_all(const uint8_t* data, size_t size, bool utf8) {
  static const TerminalKeyboard keyboard = fuzz_keyboard();
  FuzzInput input;
  input.units = units_of(data, size);
  InputSeam seam{[&input](int wait_ms) { return input.get(wait_ms); },
                 [&input](const InputUnit& unit) { input.unget(unit); }, utf8};
  while (!input.units.empty()) {
    input.taken.clear();
    input.may_unget = false;
    KeyPress key;
    DroppedInput dropped;
    std::string pasted;
    TerminalInput result = take_key(seam, keyboard, key, dropped, pasted, kKeyWaitMs);
    if (input.taken.empty()) fail("a read that used no input", input.at);
    check_read(keyboard, input, result, key, dropped, pasted);
    input.at += input.taken.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_all(data, size, true);
  read_all(data, size, false);
  return 0;
}
