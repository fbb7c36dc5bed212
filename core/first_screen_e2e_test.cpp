// The built program in a real 80x25 tmux pane: the first screen as the
// terminal shows it, and Q ending the program with exit status 0.
#include <gtest/gtest.h>

#include <vector>

#include "testing/tmux_pane.h"

namespace {

bool contains(const std::vector<std::string>& rows, size_t row, const std::string& text) {
  return row < rows.size() && rows[row].find(text) != std::string::npos;
}

TEST(FirstScreenEndToEnd, TmuxPaneShowsTheFirstScreenAndQEndsTheProgram) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_directory_at(pane.tree, "work/docs");
  make_file(pane.tree, "work/readme.txt", 1500, Stamp{1990, 1, 1, 0, 0});
  pane.start("", "--drive=C=" + shell_quoted(pane.tree.root.string()) + ",cluster=2048,free=4M", "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  std::vector<std::string> rows = pane.rows();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_TRUE(contains(rows, 0, "drive C")) << rows[0];
  EXPECT_TRUE(contains(rows, 1, "C:\\WORK")) << rows[1];
  EXPECT_TRUE(contains(rows, 1, "B.EXE Brimstave vs 3.52")) << rows[1];
  EXPECT_TRUE(contains(rows, 4, "DOCS         <DIR>  031588")) << rows[4];
  EXPECT_TRUE(contains(rows, 5, "README   TXT     2K 010190  0:00")) << rows[5];
  EXPECT_TRUE(contains(rows, 6, "If you are using this program")) << rows[6];
  EXPECT_TRUE(contains(rows, 22, "dir. size:    2K     disk left: 4096K")) << rows[22];
  EXPECT_TRUE(contains(rows, 24, "  Clear_marks Copy Delete Backup Move Rename Execute Shell View Quit")) << rows[24];
  EXPECT_EQ(pane.pane_format("#{cursor_y},#{cursor_x}"), "2,1\n");

  pane.send("Q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

}  // namespace
