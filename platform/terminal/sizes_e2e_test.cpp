// The built program in tmux panes of the sizes terminals open at: 80x24
// without the blank row 23, a notice below that, the host line below the
// screen on a taller one, and a repaint that wipes what others wrote over it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "testing/tmux_pane.h"

namespace {

std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::string drive_option(const TmuxPane& pane) {
  return "--drive=C=" + shell_quoted(pane.tree.root.string()) + ",cluster=2048,free=4M";
}

TEST(TerminalSizes, At80x24EveryRowButTheBlankRow23IsShown) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  pane.height = 24;
  make_file(pane.tree, "work/readme.txt", 1500, Stamp{1990, 1, 1, 0, 0});
  pane.start("TERM=xterm-256color", drive_option(pane), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  std::vector<std::string> rows = rows_of(pane.screen());
  ASSERT_EQ(rows.size(), 24u) << pane.screen();
  EXPECT_NE(rows[0].find("drive C"), std::string::npos) << rows[0];
  EXPECT_NE(rows[4].find("README   TXT     2K 010190  0:00"), std::string::npos) << rows[4];
  EXPECT_NE(rows[22].find("dir. size:    2K     disk left: 4096K"), std::string::npos) << rows[22];
  EXPECT_EQ(rows[23].rfind("   Clear_marks Copy Delete Backup Move Rename", 0), 0u) << rows[23];
  EXPECT_EQ(pane.pane_format("#{cursor_y},#{cursor_x}"), "2,1\n");

  // A prompt and a message stand on the last line, as the menu does.
  struct Step {
    const char* keys;
    const char* last_line;
  };
  for (const Step& step : {Step{"F10", " Enter path -"}, Step{"-l 'Q:\\X'", " Enter path - Q:\\X"},
                           Step{"Enter", " Invalid Drive   Press any key to continue"},
                           Step{"x", "   Clear_marks Copy Delete"}}) {
    pane.send(step.keys);
    EXPECT_TRUE(pane.wait_for([&](const std::string& screen) {
      std::vector<std::string> shown = rows_of(screen);
      return shown.size() == 24 && shown[23].rfind(step.last_line, 0) == 0 && shown[22].find("dir. size:") != std::string::npos;
    })) << step.keys << "\n" << pane.screen();
  }
  pane.send("Q");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

TEST(TerminalSizes, BelowThatANoticeThatQAndCtrlCEnd) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  for (const char* key : {"q", "C-c"}) {
    TmuxPane pane;
    pane.height = 23;
    pane.start("TERM=tmux-256color", "");
    ASSERT_TRUE(pane.wait_for_text("Please make the terminal at least 80 columns by 24 rows. Q or Ctrl-C ends the"))
        << pane.screen();
    // Other keys do nothing there: the screen cannot be seen.
    pane.send("x");
    pane.send(key);
    ASSERT_TRUE(pane.wait_for_text("ended")) << key << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), 130) << key;
  }
}

TEST(TerminalSizes, ATallerTerminalShowsTheHostLineOfTheEntryUnderTheCursor) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  pane.height = 30;
  const std::string deep = "work/Quarterly Reports Archive/Second Half Of The Year";
  make_file(pane.tree, deep + "/Annual Report 2026 final version.docx", 48213, Stamp{2026, 5, 20, 14, 3});
  make_directory_at(pane.tree, deep + "/Notes", Stamp{2026, 1, 2, 3, 4});
  make_file(pane.tree, "work/Short.txt", 7, Stamp{2025, 12, 31, 23, 59});
  pane.start("TERM=tmux-256color", drive_option(pane), deep);
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  // The host line once it holds `text`.
  auto host_line = [&pane](const std::string& text) {
    bool found = pane.wait_for([&](const std::string& screen) {
      std::vector<std::string> rows = rows_of(screen);
      return rows.size() > 25 && rows[25].find(text) != std::string::npos;
    });
    std::vector<std::string> rows = rows_of(pane.screen());
    if (!found) ADD_FAILURE() << "no host line with " << text << "\n" << pane.screen();
    return found ? rows[25] : std::string();
  };
  // ".", "..", NOTES, then the file: its path is too long and is cut at its left.
  pane.send("Down Down Down");
  std::string line = host_line("/Annual Report 2026 final version.docx  48,213 bytes  2026-05-20 14:03:00");
  EXPECT_EQ(line.rfind("...", 0), 0u) << line;
  EXPECT_EQ(line.size(), 80u) << line;
  // In the terminal's own colours (39 and 49), none of the screen's.
  std::string shown = pane.rows(true)[25];
  for (const std::string own : {"\033[39m", "\033[49m"})
    for (size_t at = shown.find(own); at != std::string::npos; at = shown.find(own)) shown.erase(at, own.size());
  EXPECT_EQ(shown.find('\033'), std::string::npos) << shown;
  pane.send("Up");
  line = host_line("/Second Half Of The Year/Notes  directory  2026-01-02 03:04:00");
  EXPECT_EQ(line.rfind("...", 0), 0u) << line;
  // F4 lists NOTES in the right window, which becomes current: its "." is NOTES.
  pane.send("F4 Down");
  host_line("/Second Half Of The Year  directory  ");  // its ".."
  // Left goes back to the left window's cursor, on NOTES; Up to its "..".
  pane.send("Left");
  host_line("/Second Half Of The Year/Notes  directory  2026-01-02 03:04:00");
  pane.send("Up");
  host_line("/work/Quarterly Reports Archive  directory  ");

  // At 80x25 there is no row for it.
  run_command(pane.tmux + " resize-window -t e2e -x 80 -y 25");
  EXPECT_TRUE(pane.wait_for([](const std::string& screen) {
    std::vector<std::string> rows = rows_of(screen);
    return rows.size() == 25 && rows[24].find("Clear_marks") != std::string::npos;
  })) << pane.screen();
  EXPECT_EQ(pane.screen().find("directory"), std::string::npos) << pane.screen();
}

// Shift-F1 and Ctrl-L repaint the whole terminal, so that text another
// program wrote over the screen goes.
TEST(TerminalSizes, ShiftF1AndCtrlLRepaintTheWholeTerminal) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "work/readme.txt", 1500);
  pane.start("TERM=tmux-256color", drive_option(pane), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  const std::string tty = rows_of(pane.pane_format("#{pane_tty}"))[0];
  for (const char* key : {"S-F1", "C-l"}) {
    {
      std::ofstream out(tty);
      out << "\033[5;5HBROADCAST MESSAGE FROM ROOT" << std::flush;
    }
    ASSERT_TRUE(pane.wait_for_text("BROADCAST MESSAGE")) << pane.screen();
    pane.send(key);
    EXPECT_TRUE(pane.wait_for([](const std::string& screen) {
      return screen.find("BROADCAST") == std::string::npos && screen.find("Clear_marks") != std::string::npos;
    })) << key << "\n" << pane.screen();
    std::vector<std::string> rows = rows_of(pane.screen());
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[4].find("README   TXT"), std::string::npos) << key << ": " << rows[4];
  }
  // Ctrl-L reaches no command, nor a line being typed.
  pane.send("F10");
  ASSERT_TRUE(pane.wait_for_text("Enter path -")) << pane.screen();
  pane.send("A C-l B");
  EXPECT_TRUE(pane.wait_for_text("Enter path - AB")) << pane.screen();
}

}  // namespace
