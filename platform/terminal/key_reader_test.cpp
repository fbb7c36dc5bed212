#include "platform/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/keyboard.h"
#include "platform/terminal/key_decoder.h"

namespace {

constexpr int kDropped = -1;
constexpr int kUpCode = 1000;  // a key code ncurses recognised, bound to Up

// Input as ncurses hands it on: the units of `bytes`, all there at once.
struct ScriptedInput {
  std::deque<InputUnit> units;
  InputSeam seam{[this](int) {
                   if (units.empty()) return InputUnit{};
                   InputUnit unit = units.front();
                   units.pop_front();
                   return unit;
                 },
                 [this](const InputUnit& unit) { units.push_front(unit); }};
};

// The KeyCodes read until the input is used up, kDropped for input that is no key.
std::vector<int> keys_read(std::deque<InputUnit> units) {
  ScriptedInput input{std::move(units)};
  const std::vector<KeyBinding> keys = {{kUpCode, KeyPress{0, scan::kUp}}};
  std::vector<int> codes;
  for (;;) {
    KeyPress key;
    switch (read_key(input.seam, keys, key, 0)) {
      case TerminalInput::nothing: return codes;
      case TerminalInput::key: codes.push_back(key_code_of(key)); break;
      default: codes.push_back(kDropped); break;
    }
  }
}

std::deque<InputUnit> characters(const std::string& bytes) {
  std::deque<InputUnit> units;
  for (unsigned char ch : bytes) units.push_back(InputUnit{InputUnit::Kind::byte, ch});
  return units;
}

TEST(KeyReader, EscapeSequencesAsByteStrings) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\033", {kKeyEsc}},
      {"\033\033", {kKeyEsc, kKeyEsc}},
      {"\033c", {200 + 0x2E}},  // Alt-C, no Copy
      {"\033Q", {200 + 0x10}},  // Alt-Q, no Quit
      {"\0330", {200 + 0x81}},
      {"\033!", {kKeyEsc, '!'}},
      // Sequences that no key matched are dropped whole, final byte and all.
      {"\033[1;5Cx", {kDropped, 'x'}},
      {"\033[99;9Cx", {kDropped, 'x'}},
      {"\033[", {kDropped}},
      {"\033Ox", {kDropped}},
      {"q\r\t\x7F", {'q', kKeyEnter, kKeyTab, kKeyBackspace}},
      // A fragment ends where a byte can end no sequence: the next Esc begins its own.
      {"\033[1\033[Ax", {kDropped, kDropped, 'x'}},
      {"\033O\033x", {kDropped, 200 + 0x2D}},
      // Mouse reports, X10 (three bytes of any value after ESC [ M) and SGR, are dropped whole.
      {"\033[M MDx", {kDropped, 'x'}},
      {"\033[M\xC3\xA9\xFFx", {kDropped, 'x'}},
      {"\033[<0;10;5Mx\033[<64;200;100mD", {kDropped, 'x', kDropped, 'D'}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_read(characters(c.bytes)), c.keys) << c.bytes + 1;
}

// UTF-8 as Unicode defines it: every other sequence is dropped, a byte at a
// time, and holds up nothing that follows.
TEST(KeyReader, TypedCharactersAndBytesThatFormNone) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\xC3\xA9x", {0x82, 'x'}},                     // é
      {"\xE2\x96\x91", {0xB0}},                      // a light shade, three bytes
      {"\xFFx", {kDropped, 'x'}},
      {"\xC3x", {kDropped, 'x'}},                      // cut short
      {"\xC3\033[M !!x", {kDropped, kDropped, 'x'}},  // cut short by a mouse report
      {"\xC1\x81x", {kDropped, kDropped, 'x'}},       // overlong "A"
      {"\xE0\x81\x81x", {kDropped, kDropped, kDropped, 'x'}},
      {"\xED\xA0\x80x", {kDropped, kDropped, kDropped, 'x'}},  // a surrogate
      {"\xF4\x90\x80\x80x", {kDropped, kDropped, kDropped, kDropped, 'x'}},  // past U+10FFFF
      {"\xF0\x9F\x98\x80x", {kDropped, 'x'}},       // well formed, but not in the code page
  };
  for (const Case& c : cases) EXPECT_EQ(keys_read(characters(c.bytes)), c.keys) << c.bytes;
}

// A sequence ncurses recognised right after an Esc is a key of its own.
TEST(KeyReader, EscThenARecognisedKeyAndAResize) {
  std::deque<InputUnit> units = characters("\033");
  units.push_back(InputUnit{InputUnit::Kind::code, kUpCode});
  units.push_back(InputUnit{InputUnit::Kind::code, 1001});
  EXPECT_EQ(keys_read(units), (std::vector<int>{kKeyEsc, kKeyUp, kDropped}));

  ScriptedInput input{{InputUnit{InputUnit::Kind::resized, 0}}};
  KeyPress key;
  EXPECT_EQ(read_key(input.seam, {}, key, 0), TerminalInput::resized);
}

}  // namespace
