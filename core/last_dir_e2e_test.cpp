// --last-dir: at Quit the program writes the host path of the current
// window's directory, long host names and all, for a shell function to go there.
#include <gtest/gtest.h>

#include "testing/tmux_pane.h"

namespace {

TEST(LastDirEndToEnd, QuitWritesTheHostPathOfTheCurrentWindow) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_directory_at(pane.tree, "work/Long Name Dir");
  std::string file = (pane.tree.root / "last.txt").string();
  pane.start("", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " --last-dir=" + shell_quoted(file), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("F5");
  ASSERT_TRUE(pane.wait_for_text("New path ?")) << pane.screen();
  pane.send("'C:\\WORK\\LONGNA~1' Enter");
  ASSERT_TRUE(pane.wait_for_text("C:\\WORK\\LONGNA~1")) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
  EXPECT_EQ(read_text_file(file), (pane.tree.root / "work" / "Long Name Dir").string());
}

// A file that cannot be written is reported on stderr with exit status 1.
TEST(LastDirEndToEnd, AFileThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::string file = (pane.tree.root / "missing" / "last.txt").string();
  pane.start("", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " --last-dir=" + shell_quoted(file) +
                     " 2>" + shell_quoted((pane.tree.root / "err.txt").string()));
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 1);
  EXPECT_EQ(read_text_file(pane.tree.root / "err.txt"), "brimstave: cannot write the last directory to " + file + "\n");
}

}  // namespace
