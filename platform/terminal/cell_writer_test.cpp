#include "platform/terminal/cell_writer.h"

#include <gtest/gtest.h>

namespace {

// Strings that name what they do, so that the output reads as a list of actions.
TerminalStrings named_strings() {
  TerminalStrings s;
  s.cup = "<goto%p1%d,%p2%d>";
  s.hpa = "<col%p1%d>";
  s.vpa = "<row%p1%d>";
  s.cuf1 = '+';
  s.cub1 = '-';
  s.cr = '|';
  s.el = "<el>";
  s.setaf = "<f%p1%d>";
  s.setab = "<b%p1%d>";
  s.op = "<op>";
  s.sgr0 = "<0>";
  s.bold = "<B>";
  s.reverse = "<R>";
  s.blink = "<K>";
  s.moves_with_attributes = true;
  s.margin_wraps = true;
  s.wrap_waits = true;
  return s;
}

CellLook look(short foreground, short background, bool blink = false, bool reverse = false) {
  CellLook l;
  l.foreground = foreground;
  l.background = background;
  l.blink = blink;
  l.reverse = reverse;
  return l;
}

TEST(CellWriter, AGlyphGetsOnlyTheAttributesThePenLacks) {
  struct Case {
    const char* what;
    CellLook pen_look;
    bool colour;
    bool blank;
    bool exact;
    CellLook want;
    const char* sent;
  };
  CellLook bold_white = look(7, 4);
  bold_white.bold = true;
  for (const Case& c : {
           Case{"a glyph in a new foreground", look(7, 4), true, false, false, look(15, 4), "<f15>x"},
           Case{"a glyph in the pen's colours", look(7, 4), true, false, false, look(7, 4), "x"},
           Case{"a blank on the same background", look(0, 4), true, true, false, look(7, 4), " "},
           Case{"the blank under the cursor", look(0, 4), true, true, true, look(7, 4), "<f7> "},
           Case{"a blank on another background", look(7, 4), true, true, false, look(7, 1), "<b1> "},
           Case{"a blank that stops blinking", look(7, 4, true), true, true, false, look(7, 4), "<0><f7><b4> "},
           Case{"a blank in reverse video", look(7, 4), true, true, false, look(7, 4, false, true), "<R> "},
           Case{"a plain blank after bold, in monochrome", bold_white, false, true, false, look(7, 0), "<0> "},
       }) {
    TerminalStrings strings = named_strings();
    TerminalPen pen;
    std::string out;
    set_pen_look(out, strings, pen, c.pen_look, c.colour);
    out.clear();
    put_glyph(out, strings, pen, c.blank ? " " : "x", c.blank, c.want, c.colour, c.exact, 80);
    EXPECT_EQ(out, c.sent) << c.what;
  }
}

TEST(CellWriter, TheCursorTakesTheShortestMove) {
  struct Case {
    int row, column;  // from
    int to_row, to_column;
    const char* sent;
  };
  for (const Case& c : {Case{3, 5, 3, 6, "+"}, Case{3, 5, 3, 3, "--"}, Case{3, 30, 3, 1, "|+"},
                        Case{3, 5, 3, 40, "<col40>"}, Case{3, 5, 9, 4, "<row9>-"}, Case{3, 5, 3, 5, ""}}) {
    TerminalStrings strings = named_strings();
    TerminalPen pen{true, c.row, c.column};
    std::string out;
    move_pen(out, strings, pen, c.to_row, c.to_column);
    EXPECT_EQ(out, c.sent) << c.row << "," << c.column << " to " << c.to_row << "," << c.to_column;
  }
  // After the last column the cursor waits to wrap: only an absolute move is sure.
  TerminalStrings strings = named_strings();
  TerminalPen pen{true, 4, 79};
  std::string out;
  put_glyph(out, strings, pen, "x", false, look(7, 0), false, false, 80);
  move_pen(out, strings, pen, 4, 78);
  EXPECT_EQ(out, "x<goto4,78>");
}

// One row down is a line feed where the terminal has one for it, then the
// move along the row; further down, or up, the row is named.
TEST(CellWriter, OneRowDownTakesTheLineFeed) {
  TerminalStrings strings = named_strings();
  strings.cud1 = "v";
  auto sent = [&strings](int from_row, int from_column, int row, int column) {
    TerminalPen pen{true, from_row, from_column};
    std::string out;
    move_pen(out, strings, pen, row, column);
    return out;
  };
  EXPECT_EQ(sent(3, 5, 4, 5), "v");
  EXPECT_EQ(sent(3, 5, 4, 3), "v--");
  EXPECT_EQ(sent(3, 30, 4, 3), "v|+++");
  EXPECT_EQ(sent(3, 30, 4, 20), "v<col20>");
  EXPECT_EQ(sent(3, 5, 5, 5), "<row5>");
  EXPECT_EQ(sent(4, 5, 3, 5), "<row3>");
}

}  // namespace
