// The built program in a real 80x25 tmux pane without colours: F9 marks in
// reverse video with the total in the header, Shift-F5 protects on disk,
// Clear_marks unmarks.
#include <gtest/gtest.h>

#include <vector>

#include "testing/tmux_pane.h"

namespace {

// True when `text` stands on the row in reverse video.
bool reversed(const std::vector<std::string>& rows, size_t row, const std::string& text) {
  return row < rows.size() && rows[row].find("\x1b[7m" + text) != std::string::npos;
}

TEST(MarksEndToEnd, MarkProtectAndClearInATmuxPane) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_directory_at(pane.tree, "work/docs");
  make_file(pane.tree, "work/a.txt", 1500);
  make_file(pane.tree, "work/b.txt", 3000);
  make_file(pane.tree, "work/c.txt", 10);
  pane.start("NO_COLOR=1", "--drive=C=" + shell_quoted(pane.tree.root.string()) + ",cluster=2048,free=4M", "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  pane.send("Down Down Down F9 F9");
  ASSERT_TRUE(pane.wait_for_text("marked:    6K")) << pane.screen();
  std::vector<std::string> rows = pane.rows(true);
  EXPECT_TRUE(reversed(rows, 5, "A        TXT")) << rows[5];
  EXPECT_TRUE(reversed(rows, 6, "B        TXT")) << rows[6];
  EXPECT_FALSE(reversed(rows, 7, "C        TXT")) << rows[7];

  pane.send("S-F5");
  ASSERT_TRUE(pane.wait_for_text("Marked entries")) << pane.screen();
  pane.send("C");
  ASSERT_TRUE(pane.wait_for_text("C        TXT     2K 031588  9:05  R")) << pane.screen();
  EXPECT_FALSE(writable_by_unprivileged_user(pane.tree.root / "work" / "c.txt"));

  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("disk left:")) << pane.screen();
  rows = pane.rows(true);
  EXPECT_FALSE(reversed(rows, 5, "A        TXT")) << rows[5];
  EXPECT_FALSE(reversed(rows, 6, "B        TXT")) << rows[6];

  pane.send("Q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

}  // namespace
