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
  ASSERT_TRUE(pane.ends_by_q());
}

TEST(StartDirectoriesEndToEnd, ALoneMStaysTheMonochromeLetter) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "m/song.mp3", 10);
  pane.start("TERM=xterm-256color", "--drive=C=" + shell_quoted(pane.tree.root.string()) + " m");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_EQ(pane.screen().find("SONG     MP3"), std::string::npos) << "m is the tail, not a start directory";
  EXPECT_EQ(coloured_screen(pane).find("\x1b[44m"), std::string::npos);
  ASSERT_TRUE(pane.ends_by_q());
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
  ASSERT_TRUE(pane.ends_by_q());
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

// An argument written as a path that names no directory is refused before
// the screen opens, named escaped on standard error alone, with the status of
// a usage error.
TEST(StartDirectoriesEndToEnd, APathNamingNoDirectoryIsRefused) {
  HostTree tree;
  make_directory_at(tree, "src");
  struct Case {
    const char* argument;  // as the shell is given it
    const char* shown;
  };
  for (const Case& c : {Case{"'~/lefft'", "~/lefft"}, Case{"\"$(printf 'src/mis\\ttyped')\"", "src/mis\\x09typed"},
                        Case{"./m", "./m"}}) {
    SCOPED_TRACE(c.argument);
    HostTree out;
    CommandResult result = run_command("cd " + shell_quoted(tree.root.string()) + " && " + BRIMSTAVE_BINARY + " src " +
                                       c.argument + " < /dev/null 2>" + shell_quoted((out.root / "err").string()));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(read_text_file(out.root / "err"), std::string("brimstave: no such directory: ") + c.shown + "\n");
    EXPECT_EQ(result.status, 2);
  }
}

// A start directory the program may not read or search, named first or
// second or the current one, is refused before the screen opens, with its
// name escaped; nothing reaches the terminal. An empty drive keeps its message.
TEST(StartDirectoriesEndToEnd, AnUnreadableStartDirectoryIsRefused) {
  std::string prefix = without_override();
  if (prefix == "unavailable") GTEST_SKIP() << "root, and no setpriv to drop the override of permissions";
  struct Case {
    const char* cwd;  // where the program runs, relative to the tree
    const char* arguments;
    const char* out;
    const char* err;
    int status;
  };
  HostTree tree;
  make_directory_at(tree, "empty");
  make_file(tree, "ok/a.txt", 1);
  make_file(tree, "closed\tbox/a.txt", 1);
  make_file(tree, "readonly/a.txt", 1);
  const std::string root = tree.root.string();
  const std::string drive = " --drive=C=" + shell_quoted(root);
  std::filesystem::permissions(tree.root / "closed\tbox", std::filesystem::perms::none);
  std::filesystem::permissions(tree.root / "readonly", std::filesystem::perms::owner_read);
  for (const Case& c : {
           Case{"", "closed*", "", "brimstave: cannot read the start directory closed\\x09box\n", 2},
           Case{"", "readonly", "", "brimstave: cannot read the start directory readonly\n", 2},
           Case{"", "ok readonly", "", "brimstave: cannot read the directory readonly for the right window\n", 2},
           Case{"readonly", "", "", "", 2},
           Case{"", "--drive=C=empty", "Either the current directory is empty or we ran out of memory\r\n", "", 0},
       }) {
    std::string err_file = root + "/err.txt";
    // Only root may enter a directory it may not search: the shell enters it and then closes it.
    std::string cwd = shell_quoted((tree.root / c.cwd).string());
    std::string enter = c.cwd[0] == '\0' ? "cd " + cwd : "chmod u+x " + cwd + " && cd " + cwd + " && chmod u-x .";
    CommandResult result = run_command(enter + " && " + prefix +
                                       BRIMSTAVE_BINARY + (c.arguments[0] == '-' ? "" : drive) + " " + c.arguments +
                                       " < /dev/null 2>" + shell_quoted(err_file));
    std::string want_err = c.err[0] != '\0' || c.cwd[0] == '\0'
                               ? c.err
                               : "brimstave: cannot read the start directory " + root + "/" + c.cwd + "\n";
    EXPECT_EQ(result.output, c.out) << c.cwd << " " << c.arguments;
    EXPECT_EQ(read_text_file(err_file), want_err) << c.cwd << " " << c.arguments;
    EXPECT_EQ(result.status, c.status) << c.cwd << " " << c.arguments;
  }
  std::filesystem::permissions(tree.root / "closed\tbox", std::filesystem::perms::owner_all);
  std::filesystem::permissions(tree.root / "readonly", std::filesystem::perms::owner_all);
}

}  // namespace
