// The built program in a real tmux pane: two marked files deleted after the one
// question leave the rest listed, and the file under the cursor moved into the
// other window's directory is listed there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tmux_pane.h"

namespace {

// The entry rows of the left (1) or right (2) window, joined by newlines.
std::string window_rows(const TmuxPane& pane, int window) {
  std::string text;
  std::vector<std::string> rows = pane.rows();
  for (size_t row = 2; row < 22 && row < rows.size(); ++row)
    text += (window == 1 ? rows[row].substr(0, 40) : rows[row].size() > 40 ? rows[row].substr(40) : "") + "\n";
  return text;
}

bool lists(const TmuxPane& pane, int window, const char* line) {
  return window_rows(pane, window).find(line) != std::string::npos;
}

}  // namespace

TEST(DeleteAndMoveEndToEnd, MarkedFilesGoAndAMovedFileShowsInTheOtherWindow) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  for (const char* name : {"WORK/A.TXT", "WORK/B.TXT", "WORK/C.TXT", "WORK/D.TXT", "SAVE/OLD.TXT"})
    write_file(pane.tree, name, name);
  std::string root = pane.tree.root.string();
  pane.start("", "--drive=C=" + shell_quoted(root) + " " + shell_quoted(root + "/WORK") + " " + shell_quoted(root + "/SAVE"),
             "WORK");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  pane.send("Down Down F9 F9 D");
  ASSERT_TRUE(pane.wait_for_text("Marked entries")) << pane.screen();
  pane.send("M");
  ASSERT_TRUE(pane.wait_for_text("Delete   2 marked items from C:\\WORK\\ ?")) << pane.screen();
  pane.send("Y");
  ASSERT_TRUE(pane.wait_for([&pane](const std::string& screen) {
    return screen.find("Clear_marks") != std::string::npos && !lists(pane, 1, "A        TXT");
  })) << pane.screen();
  EXPECT_FALSE(lists(pane, 1, "B        TXT")) << pane.screen();
  EXPECT_TRUE(lists(pane, 1, "C        TXT")) << pane.screen();
  EXPECT_TRUE(lists(pane, 1, "D        TXT")) << pane.screen();
  EXPECT_EQ(host_names_in(pane.tree.root / "WORK"), (std::vector<std::string>{"C.TXT", "D.TXT"}));

  pane.send("Down Down M");
  ASSERT_TRUE(pane.wait_for_text("Current entry")) << pane.screen();
  pane.send("C");
  ASSERT_TRUE(pane.wait_for_text("Move C:\\WORK\\C.TXT to C:\\SAVE\\ ?")) << pane.screen();
  pane.send("Y");
  ASSERT_TRUE(pane.wait_for([&pane](const std::string&) { return lists(pane, 2, "C        TXT"); })) << pane.screen();
  EXPECT_TRUE(lists(pane, 2, "OLD      TXT")) << pane.screen();
  EXPECT_FALSE(lists(pane, 1, "C        TXT")) << pane.screen();
  EXPECT_TRUE(lists(pane, 1, "D        TXT")) << pane.screen();
  EXPECT_EQ(host_names_in(pane.tree.root / "SAVE"), (std::vector<std::string>{"C.TXT", "OLD.TXT"}));
  EXPECT_EQ(file_bytes(pane.tree.root / "SAVE/C.TXT"), "WORK/C.TXT");

  pane.send("Q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}
