// View in a real terminal: the built program in a tmux pane, the text dump of a
// file paged with PgDn and left with Esc on its second page.
#include <gtest/gtest.h>

#include <string>

#include "testing/tmux_pane.h"

namespace {

TEST(ViewEndToEnd, TextDumpPagesAndEscBringsBackBothWindows) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::string lines;
  for (int i = 1; i <= 45; ++i) lines += "line number " + std::to_string(i) + "\r\n";
  write_file(pane.tree, "work/notes.txt", lines);
  pane.start("", "--drive=C=" + shell_quoted(pane.tree.root.string()), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  pane.send("Down Down V");
  ASSERT_TRUE(pane.wait_for_text("Hex Dump")) << pane.screen();
  pane.send("T");
  ASSERT_TRUE(pane.wait_for_text("line number 20")) << pane.screen();
  std::string page = pane.screen();
  EXPECT_NE(page.find("C:\\WORK\\NOTES.TXT"), std::string::npos) << page;
  EXPECT_NE(page.find("line number 1 "), std::string::npos) << page;
  EXPECT_NE(page.find("PgDn  - page down or space      Esc  - abort"), std::string::npos) << page;
  EXPECT_EQ(page.find("line number 21"), std::string::npos) << page;

  pane.send("NPage");
  ASSERT_TRUE(pane.wait_for_text("line number 40")) << pane.screen();
  page = pane.screen();
  EXPECT_NE(page.find("line number 21 "), std::string::npos) << page;
  EXPECT_EQ(page.find("line number 20"), std::string::npos) << page;

  // Esc on a page leaves the dump at once.
  pane.send("Escape");
  ASSERT_TRUE(pane.wait_for([](const std::string& s) {
    return s.find("NOTES    TXT") != std::string::npos && s.find("F1   Help/Dir flip left window") != std::string::npos;
  })) << pane.screen();
  page = pane.screen();
  EXPECT_EQ(page.find("line number"), std::string::npos) << page;
  EXPECT_EQ(page.find("End of file"), std::string::npos) << page;

  pane.send("Q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

}  // namespace
