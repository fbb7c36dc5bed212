// The built program in a real tmux pane copying thousands of files: Esc pressed
// during the copy asks whether to go on, and N stops it between two files,
// with every file copied so far whole and the program still running.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "testing/tmux_pane.h"

namespace {

constexpr int kFiles = 8000;

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.DAT", i);
  return name;
}

}  // namespace

TEST(BetweenFilesEndToEnd, EscDuringACopyAnsweredNoStopsItBetweenTwoFiles) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  for (int i = 0; i < kFiles; ++i) write_file(pane.tree, "WORK/" + file_name(i), byte_pattern(4096, i));
  make_directory_at(pane.tree, "SAVE");
  std::string root = pane.tree.root.string();
  pane.start("", "--drive=C=" + shell_quoted(root) + " " + shell_quoted(root + "/WORK") + " " +
                     shell_quoted(root + "/SAVE"),
             "WORK");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  // Sorted by name, the files go in name order.
  pane.send("F7 c a");
  ASSERT_TRUE(pane.wait_for_text("Copy ALL files in C:\\WORK\\ to C:\\SAVE\\ ?")) << pane.screen();
  pane.send("y");
  ASSERT_TRUE(pane.wait_for_text("Copying F")) << pane.screen();
  pane.send("Escape");
  ASSERT_TRUE(pane.wait_for_text("Continue with the next file?")) << pane.screen();
  pane.send("n");
  ASSERT_TRUE(pane.wait_for([](const std::string& screen) {
    return screen.find("Clear_marks") != std::string::npos && screen.find("Continue with") == std::string::npos;
  })) << pane.screen();

  // The copies are the first files in name order, each whole, and nothing else.
  std::vector<std::string> copied = host_names_in(pane.tree.root / "SAVE");
  ASSERT_GE(copied.size(), 1u);
  EXPECT_LT(copied.size(), static_cast<size_t>(kFiles));
  for (size_t i = 0; i < copied.size(); ++i) {
    ASSERT_EQ(copied[i], file_name(static_cast<int>(i)));
    ASSERT_EQ(file_bytes(pane.tree.root / "SAVE" / copied[i]), byte_pattern(4096, static_cast<int>(i))) << copied[i];
  }

  ASSERT_TRUE(pane.ends_by_q());
}
