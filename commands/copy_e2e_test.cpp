// The built program in a real tmux pane copying a 192 MiB file: the status
// line's percentage reaches the terminal as the copy goes, and Ctrl-C during a
// copy over an old file ends the program with the old file whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/tmux_pane.h"

namespace {

constexpr uint64_t kBig = 192ull << 20;

// The percentage the status line shows while BIG.ISO is copied, or "" when it shows none.
std::string shown_percentage(const std::string& screen) {
  size_t at = screen.find("Copying BIG.ISO ");
  return at == std::string::npos ? "" : screen.substr(at + 16, 4);
}


// The program in WORK beside SAVE on one drive, WORK holding BIG.ISO.
void start_beside_a_big_file(TmuxPane& pane) {
  make_file(pane.tree, "WORK/BIG.ISO", kBig);
  // With the smallest pool, 75 more entries leave the copy a buffer of 512
  // bytes: the 192 MiB take long enough for several screens, though the
  // layer sends the written bytes to the host in 128 KiB writes.
  for (int i = 0; i < 75; ++i) make_file(pane.tree, "WORK/F" + std::to_string(i), 0);
  write_file(pane.tree, "SAVE/OLD.TXT", "old");
  std::string root = pane.tree.root.string();
  pane.start("", "--pool=12000 --drive=C=" + shell_quoted(root) + " " + shell_quoted(root + "/WORK") + " " +
                     shell_quoted(root + "/SAVE"),
             "WORK");
}

// Another program puts a small file in the copy's place; a copy over it is
// started, and stopped by `stop` as soon as its progress shows.
void stop_a_copy_over_an_old_file(TmuxPane& pane, const std::function<void()>& stop) {
  write_file(pane.tree, "SAVE/BIG.ISO", "old contents");
  pane.send("c c");
  ASSERT_TRUE(pane.wait_for_text("Copy C:\\WORK\\BIG.ISO to C:\\SAVE\\ ?")) << pane.screen();
  pane.send("y");
  ASSERT_TRUE(pane.wait_for([](const std::string& screen) { return !shown_percentage(screen).empty(); }))
      << pane.screen();
  stop();
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 130);
  EXPECT_EQ(file_bytes(pane.tree.root / "SAVE" / "BIG.ISO"), "old contents");
  EXPECT_EQ(host_names_in(pane.tree.root / "SAVE"), (std::vector<std::string>{"BIG.ISO", "OLD.TXT"}));
  expect_clean_terminal(pane);
}

}  // namespace

TEST(CopyEndToEnd, TheProgressReachesTheTerminalAndCtrlCKeepsTheOldFile) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  start_beside_a_big_file(pane);
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  pane.send("Down Down c c");
  ASSERT_TRUE(pane.wait_for_text("Copy C:\\WORK\\BIG.ISO to C:\\SAVE\\ ?")) << pane.screen();
  pane.send("y");
  // The headless tests check the sequence of percentages; here one reaching the terminal is enough.
  bool percentage_seen = false;
  ASSERT_TRUE(pane.wait_for([&percentage_seen](const std::string& screen) {
    percentage_seen = percentage_seen || !shown_percentage(screen).empty();
    return screen.find("Clear_marks") != std::string::npos;
  })) << pane.screen();
  EXPECT_TRUE(percentage_seen);
  EXPECT_TRUE(file_bytes(pane.tree.root / "SAVE" / "BIG.ISO") == file_bytes(pane.tree.root / "WORK" / "BIG.ISO"));

  stop_a_copy_over_an_old_file(pane, [&pane] { pane.send("C-c"); });
}

// Ctrl-\ and a signal from elsewhere end a copy as Ctrl-C does.
TEST(CopyEndToEnd, CtrlBackslashAndAUserSignalKeepTheOldFile) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  for (const char* how : {"'C-\\'", "USR1"}) {
    TmuxPane pane;
    start_beside_a_big_file(pane);
    ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
    pane.send("Down Down");
    stop_a_copy_over_an_old_file(pane, [&pane, how] {
      if (std::string(how) != "USR1") {
        pane.send(how);
        return;
      }
      std::string program = run_command("pgrep -P " + pane.pane_format("#{pane_pid}")).output;
      run_command("kill -USR1 " + program);
    });
  }
}
