#include "commands/shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "commands/execute.h"
#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace {

constexpr char kNoComspec[] = " Unable to find 'COMSPEC' in environment  Press any key to continue  ";

// C:\WORK, the start, with the interpreter SH (the host's SHELL, so COMSPEC
// names it) and the program RUN; C:\OTHER with one file.
std::unique_ptr<Machine> shell_machine(const HostTree& tree) {
  make_host_program(tree, "work/RUN");
  make_host_program(tree, "work/SH");
  make_file(tree, "other/Y.TXT", 10);
  return program_machine(tree, RunSetup{.start = "work",
                                        .host_environment = {"PATH=/usr/bin:/bin", "HOME=/root",
                                                             "SHELL=" + (tree.root / "work/SH").string()}});
}

// Replaces the start-up environment copy with these strings and the empty one.
void set_environment(Program& program, const std::vector<std::string>& strings) {
  uint8_t* at = program.startup.environment;
  std::memset(at, 0, sizeof program.startup.environment);
  for (const std::string& s : strings) {
    std::memcpy(at, s.c_str(), s.size() + 1);
    at += s.size() + 1;
  }
}

// The interpreter gets an empty tail (also after Execute's), the environment
// with no PATH added and the window's directory; the screen comes back at once.
TEST(Shell, EmptyTailHostPathAndTheWindowsDirectory) {
  HostTree tree;
  auto machine = shell_machine(tree);
  Program& program = machine->program;
  EXPECT_EQ(run_keys(*machine, {'Q'}), 0);
  cursor_to(program, "RUN");
  push_text(machine->console, "a:/s\r ");
  execute_program(program);
  ASSERT_EQ(recorded(tree, "arg"), "a:/s");
  size_t screens = machine->console.snapshots.size();
  start_shell(program);
  EXPECT_EQ(machine->console.snapshots.size(), screens);  // no key wait
  EXPECT_EQ(recorded(tree, "argc"), "0");
  EXPECT_EQ(recorded(tree, "pwd"), (tree.root / "work").string());
  EXPECT_EQ(recorded(tree, "path"), "/usr/bin:/bin");
  EXPECT_EQ(program.startup.command_tail[0], 0);
  EXPECT_EQ(program.startup.command_tail[1], '\r');
  EXPECT_EQ(program.startup.prefix[0x5C], 1);  // as Execute left it
  EXPECT_EQ(listed_names(screen_now(*machine), 1), ". .. RUN SH");
}

// S from the right window: the interpreter runs in its directory, and the
// default drive and current window are as before.
TEST(Shell, FromTheRightWindow) {
  HostTree tree;
  auto machine = shell_machine(tree);
  ASSERT_EQ(run_keys(*machine, key_script({function_key(6), "c:\\other\r", 's', 'Q'})), 0);
  EXPECT_EQ(recorded(tree, "pwd"), (tree.root / "other").string());
  EXPECT_EQ(machine->program.windows.current_window, 2);
  EXPECT_EQ(dos_current_path(*machine), "C:\\OTHER");
  // The main loop's screen came straight after the interpreter: the two windows and the menu.
  const Snapshot& screen = last_screen(*machine);
  EXPECT_EQ(listed_names(screen, 2), ". .. Y.TXT");
  EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x70));
  EXPECT_EQ(machine->console.terminal_handoffs, 1);
}

TEST(Shell, ComspecAnywhereInTheEnvironment) {
  HostTree tree;
  auto machine = shell_machine(tree);
  Program& program = machine->program;
  EXPECT_EQ(run_keys(*machine, {'Q'}), 0);
  set_environment(program, {"HOME=/root", "PATH=/usr/bin:/bin", "COMSPEC=C:\\WORK\\SH"});
  start_shell(program);
  EXPECT_EQ(recorded(tree, "pwd"), (tree.root / "work").string());
}

// No COMSPEC, or one whose value passes the interpreter's 80 bytes: the
// message on the blank screen, no child, and after the key both windows read again.
TEST(Shell, WithoutAComspecTheMessageAndTheScreenAgain) {
  for (const std::string& comspec : {std::string("NOCOMSPEC=1"), "COMSPEC=C:\\" + std::string(77, 'A')}) {
    HostTree tree;
    auto machine = shell_machine(tree);
    Program& program = machine->program;
    EXPECT_EQ(run_keys(*machine, {'Q'}), 0);
    set_environment(program, {"PATH=/usr/bin:/bin", comspec});
    make_file(tree, "work/ZNEW.TXT", 1);
    push_key(machine->console, ' ');
    start_shell(program);
    const Snapshot& message = last_screen(*machine);
    for (int row = 0; row < 24; ++row) EXPECT_EQ(row_text(message, row), std::string(80, ' ')) << comspec << row;
    EXPECT_TRUE(shows(message, 24, 0, kNoComspec)) << comspec;
    EXPECT_EQ(machine->console.terminal_handoffs, 0) << comspec;
    const Snapshot screen = screen_now(*machine);
    EXPECT_EQ(listed_names(screen, 1), ". .. RUN SH ZNEW.TXT") << comspec;
    EXPECT_TRUE(shows(screen, 1, 49, "B.EXE Brimstave vs 3.52", 0x70)) << comspec;
  }
}

// Every DOS call and pool request of Shell failing in turn: the pool and the
// host descriptors stay sound, and no file changes but the one the interpreter writes.
TEST(Shell, EveryFailureLeavesThePoolAndTheFilesSound) {
  std::string before;  // each run's fresh tree (its interpreter names the tree's own path)
  Sweep sweep;
  sweep.make_tree = [&](const HostTree& tree) {
    make_host_program(tree, "work/SH");
    make_file(tree, "work/A.TXT", 10);
    before = tree_files(tree);
  };
  sweep.setup = {.start = "work", .host_environment = {"PATH=/usr/bin:/bin"}};
  sweep.unreported = {DosCall::execute};  // a shell that cannot start looks like one that ended at once
  sweep.command = [](Machine& machine) {
    set_environment(machine.program, {"PATH=/usr/bin:/bin", "COMSPEC=C:\\WORK\\SH"});
    start_shell(machine.program);
  };
  sweep.check_files = [&](const HostTree& tree, Machine&, const SweepRun& run) {
    std::filesystem::remove(tree.root / "record.txt");
    EXPECT_EQ(tree_files(tree), before) << static_cast<int>(run.fault.call) << " " << run.nth;
  };
  EXPECT_GT(sweep_every_fault(sweep), 0);
}

}  // namespace
