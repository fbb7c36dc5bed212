#include "platform/terminal/screen_fit.h"

#include <gtest/gtest.h>

#include "platform/terminal/terminal_console.h"
#include "testing/harness.h"

namespace {

// The rows of a terminal of `rows` x 80 that shows `screen`.
std::vector<std::string> on_terminal(const Snapshot& screen, int rows) {
  ScreenFit fit = fit_screen(screen.cells, rows, kScreenColumns);
  std::vector<std::string> shown(rows);
  for (int row = 0; row < kScreenRows; ++row)
    if (terminal_row(fit, row) >= 0 && terminal_row(fit, row) < rows) shown[terminal_row(fit, row)] = row_text(screen, row);
  return shown;
}

TEST(ScreenFit, EachTerminalSize) {
  Video blank;
  Video busy;
  busy.cells[23][40] = Cell{'x', 0x07};
  struct Case {
    const Video* video;
    int rows, columns;
    ScreenFit fit;
  };
  for (const Case& c : {Case{&blank, 25, 80, ScreenFit::whole}, Case{&blank, 60, 200, ScreenFit::whole},
                        Case{&busy, 25, 80, ScreenFit::whole}, Case{&blank, 24, 80, ScreenFit::without_row_23},
                        Case{&blank, 24, 132, ScreenFit::without_row_23}, Case{&busy, 24, 80, ScreenFit::from_row_1},
                        Case{&blank, 23, 80, ScreenFit::too_small}, Case{&blank, 40, 79, ScreenFit::too_small}})
    EXPECT_EQ(fit_screen(c.video->cells, c.rows, c.columns), c.fit) << c.rows << "x" << c.columns;

  struct Row {
    ScreenFit fit;
    int row, shown, cursor;
  };
  for (const Row& r : {Row{ScreenFit::whole, 24, 24, 24}, Row{ScreenFit::without_row_23, 22, 22, 22},
                       Row{ScreenFit::without_row_23, 23, -1, 22}, Row{ScreenFit::without_row_23, 24, 23, 23},
                       Row{ScreenFit::from_row_1, 0, -1, 0}, Row{ScreenFit::from_row_1, 24, 23, 23}}) {
    EXPECT_EQ(terminal_row(r.fit, r.row), r.shown) << r.row;
    EXPECT_EQ(cursor_terminal_row(r.fit, r.row), r.cursor) << r.row;
  }
}

// On 24 rows the program loses nothing: the windows end on row 22, the
// menu, prompts and messages stand on the last line.
TEST(ScreenFit, The24RowTerminalShowsTheWindowsThenTheMessageRow) {
  HostTree tree;
  make_file(tree, "work/readme.txt", 1500);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  run_keys(*machine, key_script({function_key(10), "Q:\\X\r", 'x', 'Q'}));
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  ASSERT_GE(screens.size(), 4u);
  struct Case {
    size_t screen;
    std::string last_line;
  };
  for (const Case& c : {Case{0, "   Clear_marks Copy Delete Backup Move Rename"}, Case{1, " Enter path - "},
                        Case{screens.size() - 2, " Invalid Drive   Press any key to continue"},
                        Case{screens.size() - 1, "   Clear_marks Copy Delete Backup Move Rename"}}) {
    std::vector<std::string> shown = on_terminal(screens[c.screen], 24);
    EXPECT_EQ(shown[23].rfind(c.last_line, 0), 0u) << c.screen << ": " << shown[23];
    EXPECT_NE(shown[0].find("drive C"), std::string::npos) << shown[0];
    EXPECT_NE(shown[22].find("dir. size:"), std::string::npos) << shown[22];
  }
}

// The key probe writes on row 23 too: there the terminal shows rows 1 to 24,
// so the newest key stays in sight.
TEST(ScreenFit, AScreenThatUsesRow23ShowsItsRowsFrom1) {
  HeadlessConsole console;
  Video video;
  for (int i = 0; i < 24; ++i) push_key(console, 'a' + i);
  push_text(console, "Qq");
  ASSERT_EQ(run_key_probe(console, video), 0);
  std::vector<std::string> shown = on_terminal(console.snapshots.back(), 24);
  EXPECT_EQ(shown[23].rfind("KeyCode 81  Q", 0), 0u) << shown[23];
  EXPECT_EQ(shown[22].rfind("KeyCode 120  x", 0), 0u) << shown[22];
}

}  // namespace
