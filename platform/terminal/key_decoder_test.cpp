#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "platform/terminal/key_names.h"

namespace {

TEST(KeyDecoder, ShiftFunctionKeysDependOnTheTerminalFamily) {
  struct Case {
    const char* term;
    int kf;
    int key_code;  // 200 + scan, 0 for none
  };
  for (const Case& c : {Case{"xterm-256color", 1, kKeyF1}, Case{"xterm-256color", 10, function_key(10)},
                        Case{"xterm-256color", 13, kKeyShiftF1}, Case{"tmux-256color", 22, shift_function_key(10)},
                        Case{"screen", 11, 200 + scan::kF11}, Case{"xterm", 23, 0},
                        Case{"linux", 11, kKeyShiftF1}, Case{"linux", 20, shift_function_key(10)},
                        Case{"linux", 21, 0}, Case{"rxvt-unicode-256color", 13, shift_function_key(3)}}) {
    uint8_t scan = function_key_scan(c.kf, shift_function_base(c.term));
    EXPECT_EQ(scan == 0 ? 0 : 200 + scan, c.key_code) << c.term << " kf" << c.kf;
  }
}

TEST(KeyDecoder, TypedCharactersAsThePcDeliversThem) {
  struct Case {
    char32_t typed;
    bool known;
    int key_code;
  };
  for (const Case& c : {Case{U'a', true, 'a'}, Case{U'\x7F', true, kKeyBackspace}, Case{U'\t', true, kKeyTab},
                        Case{U'\r', true, kKeyEnter}, Case{U'\x01', true, 1}, Case{U'\0', true, 203},
                        Case{U'é', true, 0x82}, Case{U'█', true, 0xDB}, Case{U'€', false, 0}}) {
    KeyPress key;
    ASSERT_EQ(decode_character(c.typed, key), c.known) << uint32_t(c.typed);
    if (c.known) {
      EXPECT_EQ(key_code_of(key), c.key_code) << uint32_t(c.typed);
    }
  }
}

TEST(KeyDecoder, EscapeThenALetterIsAnAltKeyNotACommandLetter) {
  struct Case {
    char32_t typed;
    int scan;
  };
  for (const Case& c : {Case{U'q', 0x10}, Case{U'C', 0x2E}, Case{U'm', 0x32}, Case{U'l', 0x26}, Case{U'1', 0x78},
                        Case{U'0', 0x81}}) {
    KeyPress key;
    ASSERT_TRUE(decode_alt_key(c.typed, key)) << char(c.typed);
    EXPECT_EQ(key.ch, 0);
    EXPECT_EQ(key.scan, c.scan) << char(c.typed);
  }
  KeyPress key;
  EXPECT_FALSE(decode_alt_key(U'[', key));
  EXPECT_FALSE(decode_alt_key(U'\0', key));
}

TEST(KeyNames, NamesOfTheProbe) {
  struct Case {
    int key_code;
    const char* name;
  };
  for (const Case& c : {Case{kKeyF1, "F1"}, Case{shift_function_key(10), "Shift-F10"}, Case{kKeyCtrlHome, "Ctrl-Home"},
                        Case{kKeyCtrlEnd, "Ctrl-End"}, Case{kKeyShiftTab, "Shift-Tab"}, Case{kKeyEsc, "Esc"},
                        Case{kKeyEnter, "Enter"}, Case{kKeyPgDn, "PgDn"}, Case{3, "Ctrl-C"}, Case{'q', "q"},
                        Case{200 + 0x2E, "Alt-C"}, Case{200 + 0x81, "Alt-0"}, Case{200 + 0x01, "extended key"}})
    EXPECT_EQ(key_name(c.key_code), c.name) << c.key_code;
}

}  // namespace
