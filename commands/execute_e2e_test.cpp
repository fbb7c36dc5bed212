// Execute and Shell in a real terminal (a tmux pane): the child gets the
// terminal in line mode, its output stays readable above the key prompt, and
// Ctrl-C, Ctrl-Z, fg, SIGTERM and a resize while it runs leave the program and
// the terminal as a user expects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/tmux_pane.h"

namespace {

constexpr char kKeyPrompt[] = "    Press any key to continue";  // the message " " and the prompt from column 1; the pane drops trailing blanks

// The program over the tree as drive C, started in C:\WORK.
std::string program_arguments(const TmuxPane& pane) { return "--drive=C=" + shell_quoted(pane.tree.root.string()); }

// The program in C:\\WORK, whose one entry besides . and .. is the script `name`.
void start_beside_script(TmuxPane& pane, const std::string& name, const std::string& body) {
  make_host_program(pane.tree, "work/" + name, body);
  pane.start("TERM=tmux-256color", program_arguments(pane), "work");
}

bool row_holds(const TmuxPane& pane, int row, const std::string& text) {
  std::vector<std::string> rows = pane.rows();
  return row < static_cast<int>(rows.size()) && rows[row].find(text) != std::string::npos;
}

std::string alternate_screen(const TmuxPane& pane) { return pane.pane_format("#{alternate_on}"); }

// The only script in C:\WORK is its third entry, after . and ..: Down twice, E, and the command line.
void execute_script(const TmuxPane& pane, const std::string& line = "") {
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("Down Down e");
  ASSERT_TRUE(pane.wait_for_text("Enter command line information")) << pane.screen();
  if (!line.empty()) pane.send("-l " + shell_quoted(line));
  pane.send("Enter");
}

TEST(ExecuteEndToEnd, TheChildsOutputStandsAboveTheKeyPromptInLineMode) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  start_beside_script(pane, "PRINT", "echo \"printed by the child: $1\"; stty -a > ../child_stty.txt");
  execute_script(pane, "first");
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  // The child's line on the cleared screen's top row, the prompt on the bottom row, no full-screen mode.
  EXPECT_TRUE(row_holds(pane, 0, "printed by the child: first")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 24, kKeyPrompt)) << pane.screen();
  for (int row = 1; row < 24; ++row) EXPECT_FALSE(row_holds(pane, row, "Clear_marks")) << row;
  EXPECT_EQ(alternate_screen(pane), "0\n");
  expect_line_mode(read_text_file(pane.tree.root / "child_stty.txt"));
  // The host's PATH first, then the window's directory.
  EXPECT_EQ(recorded(pane.tree, "path"), std::string(std::getenv("PATH")) + ":" + (pane.tree.root / "work").string());
  pane.send("x");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_EQ(alternate_screen(pane), "1\n");
  EXPECT_TRUE(row_holds(pane, 1, "C:\\WORK")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 4, "PRINT")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 1, "B.EXE Brimstave vs 3.52")) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
  expect_clean_terminal(pane);
}

// An MZ file with its execute bit (as every file on a default FAT or NTFS
// mount has) is machine code: its start fails with the reason, and none of
// the lines of text inside it runs as a command.
TEST(ExecuteEndToEnd, AnMzFileIsRefusedWithItsReason) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::filesystem::create_directories(pane.tree.root / "work");
  std::ofstream(pane.tree.root / "work" / "PROG.EXE")
      << std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10) << "\ntouch ../ran.txt\n";
  std::filesystem::permissions(pane.tree.root / "work" / "PROG.EXE", std::filesystem::perms::owner_all);
  pane.start("TERM=tmux-256color", program_arguments(pane), "work");
  execute_script(pane);
  ASSERT_TRUE(pane.wait_for_text("cannot run C:\\WORK\\PROG.EXE: Exec format error")) << pane.screen();
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_FALSE(std::filesystem::exists(pane.tree.root / "ran.txt"));
  pane.send("x");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
}

// On a terminal taller than the screen, the host line below it is not drawn
// while the child runs or while its output stands above the key prompt: the
// child has the terminal as it is. It comes back with the program's screen.
TEST(ExecuteEndToEnd, TheHostLineIsNotDrawnWhileTheChildHasTheTerminal) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  pane.height = 30;
  start_beside_script(pane, "ASK", "echo waiting; read line");
  const std::string host_line = "/work/ASK  ";
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("Down Down");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) { return row_holds(pane, 25, host_line); })) << pane.screen();
  pane.send("e");
  ASSERT_TRUE(pane.wait_for_text("Enter command line information")) << pane.screen();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("waiting")) << pane.screen();
  std::vector<std::string> rows = pane.rows();
  ASSERT_EQ(rows.size(), 30u) << pane.screen();
  EXPECT_EQ(rows[0], "waiting");
  for (int row = 1; row < 30; ++row) EXPECT_EQ(rows[row], "") << row << "\n" << pane.screen();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 29, kKeyPrompt)) << pane.screen();
  EXPECT_EQ(pane.screen().find(host_line), std::string::npos) << pane.screen();
  pane.send("x");
  EXPECT_TRUE(pane.wait_for([&](const std::string&) { return row_holds(pane, 25, host_line); })) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
}

// Ctrl-C ends the child; the program comes back as after any child and runs on.
TEST(ExecuteEndToEnd, CtrlCEndsTheChildNotTheProgram) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  start_beside_script(pane, "SLEEP", "echo sleeping; sleep 60; echo woke");
  execute_script(pane);
  ASSERT_TRUE(pane.wait_for_text("sleeping")) << pane.screen();
  pane.send("C-c");
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_EQ(pane.screen().find("woke"), std::string::npos);
  // F2 (ESC O Q here) answers the prompt as one key: its Q does not reach the main loop.
  pane.send("F2");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("Up");
  ASSERT_TRUE(pane.wait_for_text("\u25BA..")) << pane.screen();  // still running: the pointer moves
  ASSERT_TRUE(pane.ends_by_q());  // Quit, not the break
  expect_clean_terminal(pane);
}

// Ctrl-Z stops the child and the program as one job; after fg the child goes
// on in line mode, and after it the screen and the terminal modes are right.
TEST(ExecuteEndToEnd, CtrlZStopsBothAndFgGoesOnInLineMode) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_host_program(pane.tree, "work/ASK", "echo waiting; read line; echo \"got $line\"; stty -a > ../child_stty.txt");
  pane.start_shell("work");
  ASSERT_TRUE(pane.wait_for_text("$")) << pane.screen();
  pane.send("-l " + shell_quoted(std::string(BRIMSTAVE_BINARY) + " " + program_arguments(pane)));
  pane.send("Enter");
  execute_script(pane);
  ASSERT_TRUE(pane.wait_for_text("waiting")) << pane.screen();
  pane.send("C-z");
  ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.screen();
  EXPECT_EQ(alternate_screen(pane), "0\n");
  pane.send("fg Enter");
  pane.send("-l hello");
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("got hello")) << pane.screen();
  EXPECT_NE(pane.screen().find("hello\n"), std::string::npos) << "echoed as typed: " << pane.screen();
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 24, kKeyPrompt)) << pane.screen();
  expect_line_mode(read_text_file(pane.tree.root / "child_stty.txt"));
  pane.send("x");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_EQ(alternate_screen(pane), "1\n");
  EXPECT_TRUE(row_holds(pane, 4, "ASK")) << pane.screen();
  pane.send("q");
  pane.send("-l 'stty -a > ../shell_stty.txt; echo shell-$((40 + 2))'");  // the line typed does not show shell-42
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("shell-42")) << pane.screen();
  expect_clean_terminal(pane, read_text_file(pane.tree.root / "shell_stty.txt"));
}

// Shell gives the user's shell the window's directory; what is done there shows afterwards.
TEST(ShellEndToEnd, AFileMadeInTheShellShowsAfterExit) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::filesystem::create_directories(pane.tree.root / "work");
  pane.start("TERM=tmux-256color SHELL=/bin/sh PS1='shell$ '", program_arguments(pane), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("s");
  ASSERT_TRUE(pane.wait_for_text("shell$")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 0, "shell$")) << pane.screen();
  EXPECT_EQ(alternate_screen(pane), "0\n");
  pane.send("-l 'touch NEWFILE; exit'");
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_EQ(alternate_screen(pane), "1\n");
  EXPECT_TRUE(row_holds(pane, 4, "NEWFILE")) << pane.screen();
  EXPECT_TRUE(std::filesystem::exists(pane.tree.root / "work" / "NEWFILE"));
}

// SIGTERM or SIGHUP while a child runs goes to the child; the program waits
// for it, restores the terminal and ends with 130.
TEST(ExecuteEndToEnd, SigtermAndSighupWhileAChildRunsArePassedOn) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  for (const std::string signal : {"TERM", "HUP"}) {
    TmuxPane pane;
    start_beside_script(pane, "WAIT",
                        "trap 'echo ended by $0 > ../signal.txt; exit 0' TERM HUP; echo waiting; while :; do sleep 0.1; done");
    execute_script(pane);
    ASSERT_TRUE(pane.wait_for_text("waiting")) << signal << "\n" << pane.screen();
    std::string shell = pane.pane_format("#{pane_pid}");
    std::string program = run_command("pgrep -P " + shell).output;
    ASSERT_FALSE(program.empty()) << signal;
    run_command("kill -" + signal + " " + program);
    ASSERT_TRUE(pane.wait_for_text("ended")) << signal << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), 130) << signal;
    EXPECT_NE(read_text_file(pane.tree.root / "signal.txt").find("ended by"), std::string::npos) << signal;
    expect_clean_terminal(pane);
  }
}

// A resize while the child runs: the prompt goes to the new last row, and the
// screen comes back drawn for the new size.
TEST(ExecuteEndToEnd, AResizeWhileTheChildRunsIsHonoured) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  start_beside_script(pane, "ASK", "echo waiting; read line");
  execute_script(pane);
  ASSERT_TRUE(pane.wait_for_text("waiting")) << pane.screen();
  run_command(pane.tmux + " resize-window -t e2e -x 90 -y 30");
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 29, kKeyPrompt)) << pane.screen();
  pane.send("x");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 24, "Clear_marks")) << pane.screen();
  EXPECT_TRUE(row_holds(pane, 1, "C:\\WORK")) << pane.screen();
  run_command(pane.tmux + " resize-window -t e2e -x 70 -y 20");
  EXPECT_TRUE(pane.wait_for_text("Please make the terminal")) << pane.screen();
}

}  // namespace
