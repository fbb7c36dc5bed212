#include "windows/cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/harness.h"
#include "windows/display.h"

namespace {

// The left window listing n files, drawn with the cursor on entry 1.
std::unique_ptr<Machine> listing(int n, const char* long_path = nullptr) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, n);
  DirWindow& window = window_record(program, 1);
  if (long_path != nullptr) window.last_row = static_cast<int16_t>(put_title(program, 1, long_path, 0x70));
  draw_window(program, window.entries, 1);
  return machine;
}

// The number of the file shown on an entry row, 0 for a blank row.
int entry_on_row(Program& program, int row) {
  const ScreenWindow& screen = screen_window(program, 1);
  std::string name = row_text(program.video, screen.inner_top + row, 3, 7);
  return name[0] == 'F' ? std::stoi(name.substr(1)) : 0;
}

// What the window shows: first and last entry on the screen, and where the
// pointer, the hardware cursor and the record say the cursor is.
struct Shown {
  int first, last, index, row;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "entries " << s.first << " to " << s.last << ", cursor on " << s.index << " at row " << s.row;
}

Shown shown(Program& program) {
  const DirWindow& window = window_record(program, 1);
  const ScreenWindow& screen = screen_window(program, 1);
  Shown s{entry_on_row(program, 0), 0, window.cursor_index, window.cursor_row};
  int rows = screen.inner_bottom - screen.inner_top + 1;
  for (int row = 0; row < rows; ++row) {
    if (entry_on_row(program, row) != 0) s.last = entry_on_row(program, row);
    bool pointer = program.video.cells[screen.inner_top + row][2].ch == 0x10;
    EXPECT_EQ(pointer, row == window.cursor_row) << "pointer on row " << row;
  }
  if (s.first != 0) {
    EXPECT_EQ(entry_on_row(program, window.cursor_row), window.cursor_index);
  }
  EXPECT_EQ(program.video.cursor_row, screen.inner_top + window.cursor_row);
  EXPECT_EQ(program.video.cursor_column, 1);
  return s;
}

void press(Program& program, KeyCode key) { move_entry_cursor(program, key); }

}  // namespace

TEST(EntryCursor, PagingThroughFortyFiveEntries) {
  auto machine = listing(45);
  Program& program = machine->program;
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{21, 40, 21, 0}));
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{41, 45, 41, 0}));
  Video before = program.video;
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{41, 45, 45, 4}));
  EXPECT_EQ(changed_cells(before, program.video), 2);
  press(program, kKeyPgUp);
  EXPECT_EQ(shown(program), (Shown{22, 41, 22, 0}));
  press(program, kKeyPgUp);
  EXPECT_EQ(shown(program), (Shown{3, 22, 3, 0}));
  press(program, kKeyPgUp);
  EXPECT_EQ(shown(program), (Shown{1, 20, 1, 0}));
}

TEST(EntryCursor, CtrlEndThenCtrlHome) {
  auto machine = listing(45);
  Program& program = machine->program;
  press(program, kKeyCtrlEnd);
  EXPECT_EQ(shown(program), (Shown{26, 45, 45, 19}));
  press(program, kKeyCtrlHome);
  EXPECT_EQ(shown(program), (Shown{1, 20, 1, 0}));
}

TEST(EntryCursor, CtrlEndAndCtrlHomeWithinTheVisiblePageMoveOnlyThePointer) {
  auto machine = listing(12);
  Program& program = machine->program;
  press(program, kKeyDown);
  Video before = program.video;
  press(program, kKeyCtrlEnd);
  EXPECT_EQ(shown(program), (Shown{1, 12, 12, 11}));
  EXPECT_EQ(changed_cells(before, program.video), 2);
  press(program, kKeyCtrlHome);
  EXPECT_EQ(shown(program), (Shown{1, 12, 1, 0}));
}

TEST(EntryCursor, UpAndDownScrollByOneLineAtTheEdgesOfThePage) {
  auto machine = listing(45);
  Program& program = machine->program;
  press(program, kKeyEnd);
  EXPECT_EQ(shown(program), (Shown{1, 20, 20, 19}));
  Video before = program.video;
  press(program, kKeyDown);
  EXPECT_EQ(shown(program), (Shown{2, 21, 21, 19}));
  // Only the entry area changed: the title and status rows and the frame sides stay.
  for (int row : {0, 1, 22}) EXPECT_EQ(row_text(program.video, row, 0, 38), row_text(before, row, 0, 38));
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(program.video.cells[row][38], before.cells[row][38]);
  press(program, kKeyHome);
  EXPECT_EQ(shown(program), (Shown{2, 21, 2, 0}));
  press(program, kKeyUp);
  EXPECT_EQ(shown(program), (Shown{1, 20, 1, 0}));
}

TEST(EntryCursor, UpAndDownInsideThePageChangeOnlyThePointerCells) {
  auto machine = listing(45);
  Program& program = machine->program;
  for (KeyCode key : {kKeyDown, kKeyDown, kKeyUp}) {
    Video before = program.video;
    press(program, key);
    EXPECT_EQ(changed_cells(before, program.video), 2);
    EXPECT_EQ(program.video.writes - before.writes, 2u);
  }
  EXPECT_EQ(shown(program), (Shown{1, 20, 2, 1}));
}

TEST(EntryCursor, UpAtTheFirstAndDownAtTheLastEntryWriteNothing) {
  auto machine = listing(5);
  Program& program = machine->program;
  uint32_t writes = program.video.writes;
  press(program, kKeyUp);
  EXPECT_EQ(program.video.writes, writes);
  EXPECT_EQ(shown(program), (Shown{1, 5, 1, 0}));
  press(program, kKeyCtrlEnd);
  writes = program.video.writes;
  press(program, kKeyDown);
  EXPECT_EQ(program.video.writes, writes);
  EXPECT_EQ(shown(program), (Shown{1, 5, 5, 4}));
}

TEST(EntryCursor, HomeAndEndWithFewerEntriesThanRows) {
  auto machine = listing(5);
  Program& program = machine->program;
  press(program, kKeyEnd);
  EXPECT_EQ(shown(program), (Shown{1, 5, 5, 4}));
  press(program, kKeyHome);
  EXPECT_EQ(shown(program), (Shown{1, 5, 1, 0}));
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{1, 5, 5, 4}));
  press(program, kKeyPgUp);
  EXPECT_EQ(shown(program), (Shown{1, 5, 1, 0}));
}

TEST(EntryCursor, TwoLineTitleLeavesNineteenRows) {
  auto machine = listing(45, "C:\\PROGRAMS\\WORDPROC\\LETTERS.OLD\\CLIENTS\\NORTH");
  Program& program = machine->program;
  ASSERT_EQ(window_record(program, 1).last_row, 18);
  EXPECT_EQ(shown(program), (Shown{1, 19, 1, 0}));
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{20, 38, 20, 0}));
  press(program, kKeyPgDn);
  EXPECT_EQ(shown(program), (Shown{39, 45, 39, 0}));
  press(program, kKeyPgUp);
  EXPECT_EQ(shown(program), (Shown{21, 39, 21, 0}));
  press(program, kKeyEnd);
  press(program, kKeyDown);
  EXPECT_EQ(shown(program), (Shown{22, 40, 40, 18}));
  for (int column = 0; column <= 38; ++column) EXPECT_EQ(program.video.cells[22][column], (Cell{' ', 0x70})) << column;
  press(program, kKeyCtrlEnd);
  EXPECT_EQ(shown(program), (Shown{27, 45, 45, 18}));
}

TEST(EntryCursor, AnEmptyTableKeepsTheCursorOnTheFirstRow) {
  // A fresh empty table, and one whose entries were taken out: the slots behind
  // its null still hold the old references, which no key may reach.
  for (bool emptied : {false, true}) {
    auto machine = listing(emptied ? 2 : 0);
    Program& program = machine->program;
    DirWindow& window = window_record(program, 1);
    if (emptied) {
      set_table_slot(program.pool, window.entries, 1, 0);
      draw_window(program, window.entries, 1);
    }
    for (KeyCode key : {kKeyDown, kKeyEnd, kKeyPgDn, kKeyCtrlEnd, kKeyUp, kKeyPgUp, kKeyHome, kKeyCtrlHome}) {
      press(program, key);
      EXPECT_EQ(shown(program), (Shown{0, 0, 1, 0})) << "key " << key << (emptied ? ", emptied table" : "");
    }
  }
}

TEST(EntryCursor, OtherKeysOnlyPlaceTheHardwareCursor) {
  auto machine = listing(10);
  Program& program = machine->program;
  press(program, kKeyDown);
  bios_set_cursor(program.video, 24, 70);
  Video before = program.video;
  press(program, kKeyEnter);
  EXPECT_EQ(changed_cells(before, program.video), 0);
  EXPECT_EQ(shown(program), (Shown{1, 10, 2, 1}));
}
