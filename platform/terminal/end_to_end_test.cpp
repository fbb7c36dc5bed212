// The built program in a real terminal: a detached tmux pane of 80x25 on a
// private server, keys sent as a user types them, the pane read back.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/tmux_pane.h"

namespace {

class KeyProbe : public testing::TestWithParam<const char*> {};

TEST_P(KeyProbe, NamesEachKeyWithItsKeyCodeAndEndsOnQTwice) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane(std::string("TERM=") + GetParam(), "--keys");
  ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  struct Case {
    const char* key;
    const char* line;
  };
  for (const Case& c : {Case{"F1", "KeyCode 259  F1"}, Case{"S-F1", "KeyCode 284  Shift-F1"},
                        Case{"C-Home", "KeyCode 319  Ctrl-Home"}, Case{"BTab", "KeyCode 215  Shift-Tab"},
                        Case{"Escape", "KeyCode 27  Esc"}, Case{"q", "KeyCode 113  q"},
                        Case{"C-End", "KeyCode 317  Ctrl-End"}}) {
    pane.send(c.key);
    EXPECT_TRUE(pane.wait_for_text(c.line)) << GetParam() << ": " << c.key << "\n" << pane.screen();
  }
  // The hardware cursor stands where the probe put it: the start of the next line.
  EXPECT_EQ(pane.pane_format("#{cursor_x},#{cursor_y}"), "0,9\n");
  pane.send("Q");
  EXPECT_TRUE(pane.wait_for_text("KeyCode 81  Q")) << "one Q does not end it";
  ASSERT_TRUE(pane.ends_by_q());
  expect_clean_terminal(pane);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyProbe, testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// Ctrl-S is a key, never a freeze: flow control is off while the program has
// the terminal, and the shell's own again after it.
TEST(KeyProbeFlowControl, CtrlSAndCtrlQAreKeys) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=tmux-256color", "--keys");
  ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  for (const auto& [key, line] : {std::pair{"C-s", "KeyCode 19  Ctrl-S"}, std::pair{"a", "KeyCode 97  a"},
                                  std::pair{"C-q", "KeyCode 17  Ctrl-Q"}}) {
    pane.send(key);
    ASSERT_TRUE(pane.wait_for_text(line)) << key << "\n" << pane.screen();
  }
  pane.send("q");
  ASSERT_TRUE(pane.ends_by_q());
  std::string modes = " " + read_text_file(pane.tree.root / "stty.txt");
  EXPECT_EQ(modes.find("-ixon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" ixon"), std::string::npos) << modes;
}

// What no key stands for is shown as the bytes that came, so that a user can
// see what the terminal sends.
TEST(KeyProbeInput, ShowsTheBytesOfASequenceThatIsNoKey) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=xterm-256color", "--keys");
  ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  struct Case {
    const char* bytes;
    const char* line;
  };
  for (const Case& c : {Case{"1b 4f 32 51", "KeyCode 285  Shift-F2"}, Case{"1b 4f 32 58", "ESC O 2 X  not a key"},
                        Case{"1b 5b 39 39 3b 39 43", "ESC [ 9 9 ; 9 C  not a key"}}) {
    pane.send(std::string("-H ") + c.bytes);
    EXPECT_TRUE(pane.wait_for_text(c.line)) << c.bytes << "\n" << pane.screen();
  }
  EXPECT_EQ(pane.screen().find("KeyCode 81"), std::string::npos) << "no Q leaked";
}

// Ctrl-C and Ctrl-\ from the keyboard, SIGTERM, SIGHUP and a user signal from
// elsewhere all end the program the same way; a crash still gives the terminal back.
TEST(KeyProbeBreak, SignalsEndTheProgramWithACleanTerminal) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  struct Case {
    const char* how;
    int status;
  };
  for (const Case& c : {Case{"C-c", 130}, Case{"'C-\\'", 130}, Case{"TERM", 130}, Case{"HUP", 130}, Case{"USR1", 130},
                        Case{"SEGV", 128 + SIGSEGV}}) {
    const std::string how = c.how;
    TmuxPane pane("TERM=tmux-256color", "--keys");
    ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
    if (how.find("C-") != std::string::npos) {  // a key, quoted for the shell where it must be
      pane.send(how);
    } else {
      std::string shell = pane.pane_format("#{pane_pid}");
      std::string program = run_command("pgrep -P " + shell).output;
      ASSERT_FALSE(program.empty()) << how;
      run_command("kill -" + how + " " + program);
    }
    ASSERT_TRUE(pane.wait_for_text("ended")) << how << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), c.status) << how;
    expect_clean_terminal(pane);
  }
}

// The size is the terminal's own, whatever LINES and COLUMNS say; a pane too
// small for the screen shows a notice until it is large enough again.
TEST(KeyProbeSize, FollowsThePaneSize) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=xterm-256color LINES=10 COLUMNS=30", "--keys");
  ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  run_command(pane.tmux + " resize-window -t e2e -x 70 -y 20");
  EXPECT_TRUE(pane.wait_for_text("at least 80 columns by 24 rows")) << pane.screen();
  run_command(pane.tmux + " resize-window -t e2e -x 90 -y 30");
  EXPECT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  pane.send("F1");
  EXPECT_TRUE(pane.wait_for_text("KeyCode 259  F1")) << pane.screen();
}

// Without a terminal on both sides, or with one that cannot place the cursor,
// the program says so and ends with status 2 before it writes anything else:
// the mark the shell wrote before it stays (no carriage return goes over it)
// and a file in place of the terminal stays empty.
TEST(ProgramStart, RefusesWhatIsNoUsableTerminal) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  struct Case {
    const char* environment;
    const char* arguments;
    const char* message;
  };
  for (const Case& c : {Case{"TERM=tmux-256color", "--keys < /dev/null", "standard input is not a terminal"},
                        Case{"TERM=tmux-256color", "> out.txt", "standard output is not a terminal"},
                        Case{"TERM=dumb", "", "the terminal \"dumb\" cannot place the cursor"}}) {
    TmuxPane pane(std::string("printf '>'; ") + c.environment, c.arguments);
    ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
    EXPECT_EQ(pane.screen().rfind(std::string(">brimstave: ") + c.message + "\nended\n", 0), 0u) << pane.screen();
    EXPECT_EQ(pane.exit_status(), 2) << c.message;
    if (std::string(c.arguments) == "> out.txt") {
      EXPECT_EQ(file_bytes(pane.tree.root / "out.txt"), "");
    }
    expect_clean_terminal(pane);
  }
}

// What the user or the environment gave is echoed with its control
// characters escaped, so that a message cannot act on the terminal; a refused
// label is not echoed at all. The message goes to standard error alone.
TEST(ProgramStart, MessagesShowControlCharactersEscaped) {
  struct Case {
    const char* argument;
    const char* message;
  };
  for (const Case& c :
       {Case{"--x\x1B[31m", "brimstave: unknown option --x\\x1B[31m (see --help)\n"},
        Case{"--drive=C=/x,bad\x01", "brimstave: --drive does not know the setting bad\\x01\n"},
        Case{"--drive=C=/x,label=caf\xC3\xA9\xC2\x9B",  // U+009B is the 8-bit CSI
             "brimstave: --drive label holds a character that the PC code page lacks: caf\xC3\xA9\\xC2\\x9B\n"},
        Case{"--drive=C=/x,label=A\x7F", "brimstave: --drive label holds a character a volume label cannot have\n"},
        Case{"--drive=C=/x,label=A\x1B[31m", "brimstave: --drive label holds a character a volume label cannot have\n"}}) {
    CommandResult result =
        run_command(std::string(BRIMSTAVE_BINARY) + " " + shell_quoted(c.argument) + " < /dev/null 2>&1 >/dev/null");
    EXPECT_EQ(result.output, c.message);
    EXPECT_EQ(result.status, 2) << c.message;
  }
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=\"$(printf 'du\\033mb')\"", "");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.screen().rfind("brimstave: cannot use the terminal \"du\\x1Bmb\"\nended\n", 0), 0u) << pane.screen();
}

// An option given twice is a usage error, as an unknown one is.
TEST(ProgramStart, ARepeatedOptionIsAUsageError) {
  CommandResult result = run_command(std::string(BRIMSTAVE_BINARY) + " --pool=64K --pool=128K < /dev/null 2>&1");
  EXPECT_EQ(result.output, "brimstave: --pool is given twice\n");
  EXPECT_EQ(result.status, 2);
}

// What needs no screen needs no terminal either.
TEST(ProgramStart, HelpAndVersionNeedNoTerminal) {
  struct Case {
    const char* option;
    const char* first_line;
  };
  for (const Case& c : {Case{"--help", "Usage: brimstave [HOST OPTIONS]"}, Case{"--version", "brimstave 3.52\n"}}) {
    CommandResult result = run_command(std::string(BRIMSTAVE_BINARY) + " " + c.option + " < /dev/null 2>&1");
    EXPECT_EQ(result.output.rfind(c.first_line, 0), 0u) << result.output;
    EXPECT_EQ(result.status, 0) << c.option;
  }
}

TEST(ProgramEnd, QuitAndCtrlCLeaveACleanTerminal) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  struct Case {
    const char* term;
    const char* key;
    int status;
  };
  for (const Case& c : {Case{"tmux-256color", "q", 0}, Case{"xterm-256color", "C-c", 130}}) {
    TmuxPane pane(std::string("TERM=") + c.term, "");
    ASSERT_TRUE(pane.wait_for_text("Quit")) << pane.screen();
    pane.send(c.key);
    ASSERT_TRUE(pane.wait_for_text("ended")) << c.key << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), c.status) << c.key;
    expect_clean_terminal(pane);
  }
}

// Before the screen exists the program writes to standard output only, so
// the two messages are all of its output; the refused start ends with status 1.
TEST(ProgramStart, TooLittleMemoryPrintsTheTwoMessagesAndEndsWithStatus1) {
  HostTree tree;
  CommandResult result = run_command("cd " + shell_quoted(tree.root.string()) + " && " + BRIMSTAVE_BINARY +
                                     " --memory=21767 < /dev/null 2>&1");
  EXPECT_EQ(result.output, "Sorry, not enough memory to run.\r\nThis program requires, after loaded, 14k of free memory\r\n");
  EXPECT_EQ(result.status, 1);
}

// In a terminal the program that cannot run leaves it as it was: the two
// messages on the shell's screen, no full-screen mode entered.
TEST(ProgramStart, TooLittleMemoryLeavesTheTerminalUntouched) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=tmux-256color", "--memory=21767");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  const std::string shown = "Sorry, not enough memory to run.\nThis program requires, after loaded, 14k of free memory\nended\n";
  EXPECT_EQ(pane.screen().rfind(shown, 0), 0u) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 1);
  expect_clean_terminal(pane);
}

}  // namespace
