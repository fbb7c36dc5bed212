#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

namespace {

// curses colour numbers
constexpr short kBlack = 0, kRed = 1, kYellow = 3, kBlue = 4, kWhite = 7;

TEST(Palette, CgaColoursInCursesNumbering) {
  struct Case {
    uint8_t attr;
    int colours;
    short foreground, background;
    bool bold;
  };
  for (const Case& c : {
           Case{0x07, 256, kWhite, kBlack, false},     // light grey on black
           Case{0x0F, 256, kWhite + 8, kBlack, false}, // bright white
           Case{0x0F, 8, kWhite, kBlack, true},        // bright white without bright colours
           Case{0x70, 256, kBlack, kWhite, false},     // black on light grey
           Case{0x17, 256, kWhite, kBlue, false},      // light grey on blue
           Case{0x1F, 16, kWhite + 8, kBlue, false},   // bright white on blue
           Case{0x10, 256, kBlack, kBlue, false},      // blue
           Case{0x4E, 256, kYellow + 8, kRed, false},  // yellow (bright brown) on red
       }) {
    CellLook look = colour_look(c.attr, c.colours);
    EXPECT_EQ(look.foreground, c.foreground) << std::hex << int(c.attr);
    EXPECT_EQ(look.background, c.background) << std::hex << int(c.attr);
    EXPECT_EQ(look.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_FALSE(look.reverse);
  }
}

TEST(Palette, MonochromeIsPlainBoldOrReverse) {
  struct Case {
    uint8_t attr;
    bool bold, reverse;
  };
  for (const Case& c : {Case{0x07, false, false}, Case{0x0F, true, false}, Case{0x70, false, true},
                        Case{0x00, false, false}})
    EXPECT_EQ((std::pair{monochrome_look(c.attr).bold, monochrome_look(c.attr).reverse}), (std::pair{c.bold, c.reverse}))
        << std::hex << int(c.attr);
  EXPECT_TRUE(monochrome_look(0x87).blink);
}

}  // namespace
