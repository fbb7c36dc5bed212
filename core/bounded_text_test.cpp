#include "core/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A text with guard bytes on both sides, to see that an append writes nowhere else.
struct Guarded {
  char before[8];
  BoundedText<8> text;
  char after[8];
};

}  // namespace

TEST(BoundedText, KeepsWhatFitsAndReportsTheCut) {
  struct Case {
    std::vector<const char*> parts;
    const char* want;
    bool fits;
  };
  const Case cases[] = {
      {{}, "", true},
      {{"abc"}, "abc", true},
      {{"abcdefg"}, "abcdefg", true},        // exactly the room before the NUL
      {{"abcdefgh"}, "abcdefg", false},      // one past it
      {{"abc", "", "defg"}, "abcdefg", true},
      {{"abc", "def", "ghij"}, "abcdefg", false},
      {{"abcdefg", "x", "y"}, "abcdefg", false},
  };
  for (const Case& c : cases) {
    Guarded g;
    std::memset(g.before, 0x5A, sizeof g.before);
    std::memset(g.after, 0x5A, sizeof g.after);
    bool fits = true;
    for (const char* part : c.parts) fits = append_text(g.text, part) && fits;
    std::string label = c.parts.empty() ? "(none)" : c.parts[0];
    EXPECT_STREQ(g.text.bytes, c.want) << label;
    EXPECT_EQ(fits, c.fits) << label;
    EXPECT_EQ(g.text.cut, !c.fits) << label;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(g.before[i] == 0x5A && g.after[i] == 0x5A) << label << " byte " << i;
  }
}

TEST(BoundedText, AppendsSeveralPartsInOneCall) {
  BoundedText<16> text;
  EXPECT_TRUE(append_text(text, "C:\\WORK\\", "README", ".", ""));
  EXPECT_STREQ(text.bytes, "C:\\WORK\\README.");
  EXPECT_FALSE(append_text(text, "TOO", "LONG"));
  EXPECT_STREQ(text.bytes, "C:\\WORK\\README.");
  EXPECT_TRUE(text.cut);
}

TEST(BoundedText, AppendsAfterAnEditInPlace) {
  BoundedText<10> text;
  append_text(text, "C:\\DOS\\");
  text.bytes[6] = '\0';  // the closing backslash dropped
  EXPECT_TRUE(append_text(text, "\\A"));
  EXPECT_STREQ(text.bytes, "C:\\DOS\\A");
}

// Edited in place up to its last byte, the text is full: an append keeps
// within the buffer and reports the cut.
TEST(BoundedText, AFullEditWithoutANulIsNotOverrun) {
  Guarded g;
  std::memset(g.before, 0x5A, sizeof g.before);
  std::memset(g.after, 0x5A, sizeof g.after);
  std::memset(g.text.bytes, 'x', sizeof g.text.bytes);
  EXPECT_FALSE(append_text(g.text, "y"));
  EXPECT_TRUE(g.text.cut);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(g.before[i] == 0x5A && g.after[i] == 0x5A) << "byte " << i;
}

// A copy into a plain buffer keeps what fits, NUL included, and writes no byte past it.
TEST(CopyText, KeepsWhatFitsInAPlainBuffer) {
  struct Case {
    const char* from;
    bool whole;
    const char* kept;
  } cases[] = {{"", true, ""}, {"ABCDEFG", true, "ABCDEFG"}, {"ABCDEFGH", false, "ABCDEFG"}, {"ABCDEFGHIJK", false, "ABCDEFG"}};
  for (const Case& c : cases) {
    char buffer[10];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(copy_text(buffer, 8, c.from), c.whole) << c.from;
    EXPECT_STREQ(buffer, c.kept) << c.from;
    EXPECT_TRUE(buffer[8] == 0x5A && buffer[9] == 0x5A) << c.from;
  }
}
