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
  for (unsigned char ch : bytes) units.push_back(InputUnit{InputUnit::Kind::character, ch});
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
  };
  for (const Case& c : cases) EXPECT_EQ(keys_read(characters(c.bytes)), c.keys) << c.bytes + 1;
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
