#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, ShowsTheScreenCharactersAsTheirUnicodeGlyphs) {
  struct Case {
    uint8_t ch;
    char32_t u;
  };
  for (const Case& c : {Case{0x00, U' '}, Case{0x10, U'►'}, Case{0x7F, U'⌂'}, Case{0x82, U'é'},
                        Case{0xB3, U'│'}, Case{0xC4, U'─'}, Case{0xCD, U'═'}, Case{0xDB, U'█'},
                        Case{0xDD, U'▌'}, Case{0xDE, U'▐'}, Case{0xE1, U'ß'}, Case{0xFE, U'■'}})
    EXPECT_EQ(kCp437Unicode[c.ch], c.u) << std::hex << int(c.ch);
}

// Typed characters are found by searching the table, so a duplicated entry
// would turn one character into another.
TEST(Cp437, EveryCharacterIsFoundAgainFromItsGlyph) {
  for (int ch = 1; ch < 256; ++ch) EXPECT_EQ(cp437_from_unicode(kCp437Unicode[ch]), ch) << std::hex << ch;
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(cp437_from_unicode(U'\u0080'), -1);
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepAscii) {
  for (int ch = 0; ch < 256; ++ch) {
    char a = cp437_ascii(static_cast<uint8_t>(ch));
    EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << std::hex << ch;
    if (ch >= 0x20 && ch <= 0x7E) {
      EXPECT_EQ(a, ch);
    }
  }
  EXPECT_EQ(cp437_ascii(0xDB), '#');
  EXPECT_EQ(cp437_ascii(0xDD), '|');
  EXPECT_EQ(cp437_ascii(0x10), '>');
  EXPECT_EQ(cp437_ascii(0xC4), '-');
  EXPECT_EQ(cp437_ascii(0x82), 'e');
}

}  // namespace
