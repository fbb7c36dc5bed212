// Directories named on the command line open in the two windows in a real
// terminal; letters in their names leave the colours alone, while a lone m
// still asks for monochrome.
#include <gtest/gtest.h>

#include "testing/tmux_pane.h"

namespace {

// The pane with its attributes as escape sequences: a blue background shows as 44.
std::string coloured_screen(const TmuxPane& pane) { return run_command(pane.tmux + " capture-pane -p -e -t e2e").output; }

TEST(StartDirectoriesEndToEnd, TwoDirectoriesOpenInTheTwoWindowsInColour) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "music/song.mp3", 10);
  make_file(pane.tree, "tom/letter.txt", 10);
  pane.start("TERM=xterm-256color", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " music tom");
  ASSERT_TRUE(pane.wait_for_text("LETTER   TXT")) << pane.screen();
  std::string screen = pane.screen();
  EXPECT_NE(screen.find("C:\\MUSIC"), std::string::npos) << screen;
  EXPECT_NE(screen.find("C:\\TOM"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SONG     MP3"), std::string::npos) << screen;
  EXPECT_NE(coloured_screen(pane).find("\x1b[44m"), std::string::npos);
  pane.send("q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

TEST(StartDirectoriesEndToEnd, ALoneMStaysTheMonochromeLetter) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "m/song.mp3", 10);
  pane.start("TERM=xterm-256color", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " m");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_EQ(pane.screen().find("SONG     MP3"), std::string::npos) << "m is the tail, not a start directory";
  EXPECT_EQ(coloured_screen(pane).find("\x1b[44m"), std::string::npos);
  pane.send("q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
}

// Without a memory option the pool grows: a start directory of 5,000 entries
// opens, where the exact DOS budget holds about 1,450.
TEST(StartDirectoriesEndToEnd, ALargeStartDirectoryOpensByDefault) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  for (int i = 0; i < 5000; ++i) make_file(pane.tree, "big/f" + std::to_string(10000 + i), 0);
  pane.start("TERM=xterm-256color", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " big");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_NE(pane.screen().find("F10000"), std::string::npos) << pane.screen();
  pane.send("q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

// The same directory twice is refused before the screen opens.
TEST(StartDirectoriesEndToEnd, TheSameDirectoryTwiceIsRefused) {
  HostTree tree;
  make_directory_at(tree, "src");
  CommandResult result = run_command("cd " + shell_quoted(tree.root.string()) + " && " + BRIMSTAVE_BINARY +
                                     " src ./src < /dev/null 2>&1");
  EXPECT_EQ(result.output, "brimstave: ./src is the start directory src again; the two windows show two directories\n");
  EXPECT_EQ(result.status, 2);
}

}  // namespace
