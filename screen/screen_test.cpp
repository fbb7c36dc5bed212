#include "screen/screen.h"

#include <gtest/gtest.h>

#include "testing/harness.h"

namespace {

const Cell& cell(const Program& program, int row, int column) { return program.video.cells[row][column]; }

std::string blanks(int n) { return std::string(n, ' '); }

std::string framed(const std::string& text) { return "\xDB" + text + "\xDB"; }

}  // namespace

TEST(Screen, InitScreenBlanksInTheBackgroundOfTheDisplay) {
  for (bool colour : {true, false}) {
    auto machine = bare_machine();
    Program& program = machine->program;
    program.video.cells[5][5] = Cell{'X', 0x4E};
    program.screen.colour_flag = colour;
    ASSERT_TRUE(allocate_screen_windows(program));
    init_screen(program);
    uint8_t fill = colour ? 0x10 : 0x00;
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column)
        ASSERT_EQ(cell(program, row, column), (Cell{' ', fill})) << row << "," << column << " colour " << colour;
  }
}

TEST(Screen, FrameOfADirectoryWindow) {
  for (bool colour : {true, false}) {
    auto machine = screen_machine(colour);
    Program& program = machine->program;
    uint8_t side = colour ? 0x17 : 0x07;
    uint8_t fill = colour ? 0x10 : 0x00;
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    EXPECT_EQ(cell(program, 0, 0), (Cell{' ', 0x70}));
    EXPECT_EQ(cell(program, 0, 38), (Cell{' ', 0x70}));
    EXPECT_EQ(cell(program, 0, 1), (Cell{' ', fill}));
    EXPECT_EQ(cell(program, 0, 37), (Cell{' ', fill}));
    for (int column = 0; column <= 38; ++column) {
      EXPECT_EQ(cell(program, 1, column), (Cell{' ', 0x70})) << column;
      EXPECT_EQ(cell(program, 22, column), (Cell{' ', 0x70})) << column;
    }
    for (int row = 2; row <= 21; ++row) {
      EXPECT_EQ(cell(program, row, 0), (Cell{0xDD, side})) << row;
      EXPECT_EQ(cell(program, row, 38), (Cell{0xDE, side})) << row;
      EXPECT_EQ(cell(program, row, 41), (Cell{0xDD, side})) << row;
      EXPECT_EQ(cell(program, row, 79), (Cell{0xDE, side})) << row;
    }
    EXPECT_EQ(cell(program, 10, 39), (Cell{' ', fill}));
    EXPECT_EQ(cell(program, 10, 40), (Cell{' ', fill}));
    const ScreenWindow& left = screen_window(program, 1);
    EXPECT_EQ(left.inner_top, 2);
    EXPECT_EQ(left.inner_left, 1);
    EXPECT_EQ(left.inner_bottom, 21);
    EXPECT_EQ(left.inner_right, 37);
    const ScreenWindow& right = screen_window(program, 2);
    EXPECT_EQ(right.inner_left, 42);
    EXPECT_EQ(right.inner_right, 78);
  }
}

TEST(Screen, FrameSidesSwapOnAWindowAttributeWithABackground) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  open_window(program, 4, 0x70, 0, 0, 22, 79);
  EXPECT_EQ(cell(program, 5, 0), (Cell{0xDE, 0x70}));
  EXPECT_EQ(cell(program, 5, 79), (Cell{0xDD, 0x70}));
  EXPECT_EQ(screen_window(program, 4).inner_right, 78);
}

TEST(Screen, UnframedWindowIsItsOwnInnerRectangle) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  const ScreenWindow& message = screen_window(program, 3);
  EXPECT_EQ(message.inner_top, 23);
  EXPECT_EQ(message.inner_left, 0);
  EXPECT_EQ(message.inner_bottom, 24);
  EXPECT_EQ(message.inner_right, 79);
  for (int column = 0; column < kScreenColumns; ++column) {
    EXPECT_EQ(cell(program, 23, column), (Cell{' ', 0x10})) << column;
    EXPECT_EQ(cell(program, 24, column), (Cell{' ', 0x10})) << column;
  }
}

TEST(Screen, AttributesOnColourAndMonochrome) {
  struct Case {
    bool colour;
    int passed;
    uint8_t shown;
  };
  for (const Case& c : {Case{true, 0x07, 0x17}, Case{true, 0x70, 0x70}, Case{true, 0x0F, 0x1F},
                        Case{true, kDefaultAttribute, 0x17}, Case{false, 0x07, 0x07}, Case{false, 0x70, 0x70},
                        Case{false, 0x0F, 0x0F}, Case{false, kDefaultAttribute, 0x07}}) {
    auto machine = screen_machine(c.colour);
    Program& program = machine->program;
    move_cursor(program, 1, 3, 0);
    put_text(program, 1, "AB", c.passed);
    EXPECT_EQ(cell(program, 5, 1), (Cell{'A', c.shown})) << c.colour << " " << c.passed;
    EXPECT_EQ(cell(program, 5, 2), (Cell{'B', c.shown})) << c.colour << " " << c.passed;
  }
}

TEST(Screen, PutCharAddsAnExplicitBackground) {
  auto machine = screen_machine(false);
  Program& program = machine->program;
  put_char(program, 1, 'Q', 0x07, 0x40);
  EXPECT_EQ(cell(program, 2, 1), (Cell{'Q', 0x47}));
}

TEST(Screen, TextPastTheInnerWidthIsCutAndTheColumnKeepsCounting) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  move_cursor(program, 1, 0, 35);
  put_text(program, 1, "ABCDE");
  EXPECT_EQ(row_text(program.video, 2, 35, 41), " AB\xDE  \xDD");
  EXPECT_EQ(cell(program, 2, 38), (Cell{0xDE, 0x17}));
  EXPECT_EQ(cell(program, 2, 41), (Cell{0xDD, 0x17}));
  EXPECT_EQ(cell(program, 3, 1), (Cell{' ', 0x10}));  // nothing wrapped
  EXPECT_EQ(screen_window(program, 1).cursor_column, 40);
  EXPECT_EQ(screen_window(program, 1).cursor_row, 0);
  EXPECT_EQ(program.video.cursor_column, 41);

  // Back through the three hidden columns: the screen stays as it is.
  Video before = program.video;
  for (int i = 0; i < 3; ++i) erase_char(program, 1);
  EXPECT_EQ(screen_window(program, 1).cursor_column, 37);
  EXPECT_EQ(row_text(program.video, 2), row_text(before, 2));
  EXPECT_EQ(program.video.cursor_column, 38);

  erase_char(program, 1);
  EXPECT_EQ(cell(program, 2, 37), (Cell{' ', 0x17}));
  EXPECT_EQ(cell(program, 2, 36), (Cell{'A', 0x17}));
  EXPECT_EQ(screen_window(program, 1).cursor_column, 36);
  EXPECT_EQ(program.video.cursor_column, 37);
  EXPECT_EQ(program.video.cursor_row, 2);
}

TEST(Screen, WindowZeroIsNeverClippedButWritesNothingOffTheScreen) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  move_cursor(program, 0, 5, 76);
  put_text(program, 0, "ABCDEFG");
  EXPECT_EQ(row_text(program.video, 5, 76, 79), "ABCD");
  EXPECT_NE(cell(program, 5, 79).ch, 'G');  // the hidden letters do not pile up in the last column
  EXPECT_EQ(screen_window(program, 0).cursor_column, 83);
}

TEST(Screen, HardwareCursorFollowsPutChar) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  move_cursor(program, 2, 4, 10);
  put_text(program, 2, "xyz");
  EXPECT_EQ(program.video.cursor_row, 6);
  EXPECT_EQ(program.video.cursor_column, 55);
  EXPECT_EQ(row_text(program.video, 6, 52, 54), "xyz");
}

TEST(Screen, EmptyTextChangesNothing) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  bios_set_cursor(program.video, 7, 7);
  move_cursor(program, 1, 4, 4);
  uint32_t writes = program.video.writes;
  put_text(program, 1, "");
  EXPECT_EQ(screen_window(program, 1).cursor_column, 4);
  EXPECT_EQ(program.video.cursor_row, 7);
  EXPECT_EQ(program.video.cursor_column, 7);
  EXPECT_EQ(program.video.writes, writes);
}

TEST(Screen, TitleIsCentredWithAnOddBlankOnTheRight) {
  struct Case {
    std::string text;
    int left, right;
  };
  std::string status(37, 'S');
  for (const Case& c : {Case{"drive C", 15, 15}, Case{"ABCDEF", 15, 16}, Case{status, 0, 0}, Case{"", 18, 19}}) {
    auto machine = screen_machine(true);
    Program& program = machine->program;
    EXPECT_EQ(put_title(program, 1, c.text.c_str(), 0x70), 19);
    EXPECT_EQ(row_text(program.video, 1, 0, 38), framed(blanks(c.left) + c.text + blanks(c.right))) << c.text;
    EXPECT_EQ(cell(program, 1, 0), (Cell{0xDB, 0x17}));
    EXPECT_EQ(cell(program, 1, 38), (Cell{0xDB, 0x17}));
    for (int column = 1; column <= 37; ++column) EXPECT_EQ(cell(program, 1, column).attr, 0x70) << column;
    EXPECT_EQ(row_text(program.video, 2, 1, 37), blanks(37));
  }
}

TEST(Screen, TitleBlocksTakeTheWindowAttributeAndTextItsOwn) {
  auto machine = screen_machine(false);
  Program& program = machine->program;
  put_title(program, 2, "drive C", 0x0F, 0);
  EXPECT_EQ(cell(program, 0, 41), (Cell{0xDB, 0x07}));
  EXPECT_EQ(cell(program, 0, 79), (Cell{0xDB, 0x07}));
  EXPECT_EQ(cell(program, 0, 57), (Cell{'d', 0x0F}));
  EXPECT_EQ(row_text(program.video, 0, 41, 79), framed(blanks(15) + "drive C" + blanks(15)));
}

TEST(Screen, LongPathSplitsAtTheLastBackslashThatFits) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  EXPECT_EQ(put_title(program, 1, "C:\\PROGRAMS\\WORDPROC\\LETTERS.OLD\\CLIENTS\\NORTH", 0x70), 18);
  EXPECT_EQ(row_text(program.video, 1, 0, 38), framed("C:\\PROGRAMS\\WORDPROC\\LETTERS.OLD\\" + blanks(4)));
  EXPECT_EQ(row_text(program.video, 2, 0, 38), framed("CLIENTS\\NORTH" + blanks(24)));
  EXPECT_EQ(cell(program, 2, 0), (Cell{0xDB, 0x17}));
  EXPECT_EQ(cell(program, 2, 4), (Cell{'E', 0x70}));
  EXPECT_EQ(cell(program, 2, 38), (Cell{0xDB, 0x17}));
  EXPECT_EQ(screen_window(program, 1).inner_top, 3);

  // A one-row title on line 1 gives the row back to the writing area, with its frame sides.
  EXPECT_EQ(put_title(program, 1, "C:\\", 0x70), 19);
  EXPECT_EQ(screen_window(program, 1).inner_top, 2);
  EXPECT_EQ(cell(program, 2, 0), (Cell{0xDD, 0x17}));
  EXPECT_EQ(cell(program, 2, 38), (Cell{0xDE, 0x17}));
}

TEST(Screen, TitlesOnTheFrameRowsLeaveTheWritingArea) {
  for (int line : {0, 22}) {
    auto machine = screen_machine(true);
    Program& program = machine->program;
    EXPECT_EQ(put_title(program, 1, "status", 0x70, line), 19) << line;
    EXPECT_EQ(screen_window(program, 1).inner_top, 2) << line;
    EXPECT_EQ(row_text(program.video, line, 0, 38), framed(blanks(15) + "status" + blanks(16))) << line;
  }
}

TEST(Screen, OverlongTitleRowsKeepTheStartAndTheEnd) {
  struct Case {
    const char* text;
    std::string first, second;
  };
  // A second row wider than the window shows its end behind "..."; a text with
  // no backslash before the width splits at the width.
  std::string rest = "CCCCCCCC.CCC\\DDDDDDDD.DDD\\EEEEEEEE.EEE\\";  // 39 characters
  std::string path = "C:\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\" + rest;
  std::string word(50, 'W');
  for (const Case& c : {Case{path.c_str(), "C:\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\" + blanks(8), "..." + rest.substr(5)},
                        Case{word.c_str(), std::string(37, 'W'), std::string(13, 'W') + blanks(24)}}) {
    auto machine = screen_machine(true);
    Program& program = machine->program;
    EXPECT_EQ(put_title(program, 1, c.text, 0x70), 18) << c.text;
    EXPECT_EQ(row_text(program.video, 1, 0, 38), framed(c.first)) << c.text;
    EXPECT_EQ(row_text(program.video, 2, 0, 38), framed(c.second)) << c.text;
  }
}

TEST(Screen, ClearingTheWritingAreaKeepsFrameAndTitle) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  put_title(program, 1, "C:\\", 0x70);
  for (int row = 0; row < 20; ++row) {
    move_cursor(program, 1, row, 0);
    put_text(program, 1, "line");
  }
  Video before = program.video;
  scroll_up(program, 1, 0);
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(row_text(program.video, row, 0, 38), "\xDD" + blanks(37) + "\xDE");
  EXPECT_EQ(cell(program, 10, 5).attr, 0x17);
  for (int row : {0, 1, 22}) EXPECT_EQ(row_text(program.video, row), row_text(before, row)) << row;
  EXPECT_EQ(row_text(program.video, 5, 40, 79), row_text(before, 5, 40, 79));
  EXPECT_EQ(screen_window(program, 1).cursor_row, 0);
  EXPECT_EQ(screen_window(program, 1).cursor_column, 0);
}

TEST(Screen, ScrollingMovesTheWritingAreaAndTheLogicalRow) {
  auto machine = screen_machine(false);
  Program& program = machine->program;
  move_cursor(program, 1, 0, 0);
  put_text(program, 1, "top");
  move_cursor(program, 1, 19, 0);
  put_text(program, 1, "bottom");
  scroll_up(program, 1);
  EXPECT_EQ(row_text(program.video, 20, 1, 6), "bottom");
  EXPECT_EQ(row_text(program.video, 21, 1, 37), blanks(37));
  EXPECT_EQ(cell(program, 21, 1).attr, 0x07);
  EXPECT_EQ(row_text(program.video, 2, 1, 3), "   ");
  EXPECT_EQ(row_text(program.video, 1, 0, 38), blanks(39));
  EXPECT_EQ(screen_window(program, 1).cursor_row, 18);

  scroll_down(program, 1);
  EXPECT_EQ(row_text(program.video, 21, 1, 6), "bottom");
  EXPECT_EQ(row_text(program.video, 2, 1, 37), blanks(37));
  EXPECT_EQ(cell(program, 21, 0).ch, 0xDD);
  EXPECT_EQ(screen_window(program, 1).cursor_row, 19);
}

TEST(Screen, ResetScreenIsGreyOnBlackAndBlankWindowUsesTheBackground) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  move_cursor(program, 2, 3, 3);
  blank_window(program, 2);
  EXPECT_EQ(cell(program, 0, 79), (Cell{' ', 0x10}));
  EXPECT_EQ(cell(program, 22, 41), (Cell{' ', 0x10}));
  EXPECT_EQ(cell(program, 1, 38), (Cell{' ', 0x70}));
  EXPECT_EQ(screen_window(program, 2).cursor_row, 0);
  EXPECT_EQ(screen_window(program, 2).cursor_column, 0);
  reset_screen(program);
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      ASSERT_EQ(cell(program, row, column), (Cell{' ', 0x07})) << row << "," << column;
}

TEST(Screen, CursorPlacementAndTheOneSavedPosition) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  bios_set_cursor(program.video, 0, 0);
  move_cursor(program, 2, 5, 3);
  EXPECT_EQ(program.video.cursor_row, 0);  // moving the logical cursor calls no BIOS
  place_cursor(program, 2);
  EXPECT_EQ(program.video.cursor_row, 7);
  EXPECT_EQ(program.video.cursor_column, 45);
  save_cursor(program);
  bios_set_cursor(program.video, 1, 1);
  save_cursor(program);  // a second save replaces the first
  bios_set_cursor(program.video, 20, 20);
  restore_cursor(program);
  EXPECT_EQ(program.video.cursor_row, 1);
  EXPECT_EQ(program.video.cursor_column, 1);
}

TEST(Screen, ColourDisplayAndTextModes) {
  struct Case {
    uint16_t equipment;
    bool colour;
  };
  for (const Case& c : {Case{kEquipmentColour, true}, Case{kEquipmentMonochrome, false}, Case{0x0010, true},
                        Case{0x0031, false}, Case{0x0020 | 0x4000, true}}) {
    auto machine = bare_machine();
    machine->program.video.equipment = c.equipment;
    EXPECT_EQ(detect_colour_display(machine->program), c.colour) << c.equipment;
  }
  auto machine = screen_machine(true);
  Program& program = machine->program;
  set_bw_text_mode(program);
  EXPECT_EQ(program.video.mode, 0x02);
  set_text_mode(program);
  EXPECT_EQ(program.video.mode, 0x03);
  program.screen.colour_flag = false;
  set_text_mode(program);
  EXPECT_EQ(program.video.mode, 0x02);
}

TEST(Screen, SixWindowRecordsLiveInThePool) {
  auto machine = bare_machine();
  Program& program = machine->program;
  uint32_t free_before = pool_free_total(program.pool);
  ASSERT_TRUE(allocate_screen_windows(program));
  for (PoolRef ref : program.screen.windows) EXPECT_NE(ref, 0u);
  EXPECT_EQ(free_before - pool_free_total(program.pool), 6 * (sizeof(ScreenWindow) + 2 + 4));
  // A refused record gives back those taken before it.
  release_screen_windows(program);
  pool_inject_fault(program.pool, 4);
  EXPECT_FALSE(allocate_screen_windows(program));
  for (PoolRef ref : program.screen.windows) EXPECT_EQ(ref, 0u);
  EXPECT_EQ(pool_free_total(program.pool), free_before);
}
