#include "windows/display.h"

#include <gtest/gtest.h>

#include "testing/harness.h"

TEST(DrawWindow, PointerAndLinesInTheirColumnsAndAttributes) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    auto machine = window_machine(colour);
    Program& program = machine->program;
    for (int w : {1, 2}) give_listing(program, w, 3);
    entry_at(program.pool, window_record(program, 2).entries, 2).display_attribute = kMarked;
    for (int w : {1, 2}) {
      program.windows.current_window = w;
      draw_window(program, window_record(program, w).entries, 1);
    }
    const Video& video = program.video;
    uint8_t normal = colour ? 0x17 : 0x07;
    uint8_t bright = colour ? 0x1F : 0x0F;
    for (int left : {0, 41}) {
      EXPECT_EQ(video.cells[2][left + 2], (Cell{0x10, bright}));
      EXPECT_EQ(video.cells[3][left + 2], (Cell{' ', normal}));
      EXPECT_EQ(row_text(video, 3, left + 3, left + 37), "F0002    DAT     2K 000080  0:00   ");
      EXPECT_EQ(video.cells[4][left + 3].attr, normal);
    }
    EXPECT_EQ(video.cells[3][3].attr, normal);
    EXPECT_EQ(video.cells[3][44].attr, 0x70);
    EXPECT_EQ(video.cells[3][78].attr, 0x70);
    // Program-drawn rows end at the frame: column 38 keeps its half block.
    EXPECT_EQ(video.cells[3][38].ch, 0xDE);
    EXPECT_EQ(row_text(video, 5, 1, 37), std::string(37, ' '));
    EXPECT_EQ(video.cursor_row, 2);
    EXPECT_EQ(video.cursor_column, 42);
  }
}

TEST(DrawWindow, RowIsLoweredWhenTheIndexDoesNotReachIt) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, 30);
  DirWindow& window = window_record(program, 1);
  draw_window(program, window.entries, 3, 10);
  EXPECT_EQ(window.cursor_index, 3);
  EXPECT_EQ(window.cursor_row, 2);
  EXPECT_EQ(row_text(program.video, 2, 3, 7), "F0001");
  EXPECT_EQ(program.video.cells[4][2].ch, 0x10);
  EXPECT_EQ(program.video.cursor_row, 4);
  EXPECT_EQ(program.video.cursor_column, 1);
}
