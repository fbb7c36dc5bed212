#include "commands/execute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/keyboard.h"
#include "help/help.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTypeMessage[] = "File to Execute Must be COM or EXE type";
constexpr char kKeyWait[] = "    Press any key to continue  ";  // after the message " " from column 1
const std::vector<std::string> kHostEnvironment = {"PATH=/usr/bin:/bin", "HOME=/root"};

// C:\WORK, the start, lists . .. X.COM A.TXT NOTES PROG.BAT RUN: a directory
// named like a program, two plain files that are no programs and an
// executable without extension. C:\OTHER holds Y.TXT. Files are made in name
// order, as DOS lists them also when their creation times tie.
void make_tree(const HostTree& tree) {
  make_directory_at(tree, "work/X.COM");
  make_file(tree, "work/A.TXT", 10);
  make_file(tree, "work/NOTES", 10);
  make_file(tree, "work/PROG.BAT", 10);
  make_host_program(tree, "work/RUN");
  make_file(tree, "other/Y.TXT", 10);
}

// Keys that move the cursor from the first entry down to RUN, then `then`.
std::vector<int> on_run(std::initializer_list<ScriptItem> then) {
  std::vector<int> keys(6, kKeyDown);
  for (int key : key_script(then)) keys.push_back(key);
  return keys;
}

std::string host_dir(const HostTree& tree, const std::string& dir) { return (tree.root / dir).string(); }

// The program after its first screen (and `keys`), started in C:\WORK.
std::unique_ptr<Machine> started(const HostTree& tree, std::initializer_list<ScriptItem> keys = {}) {
  auto machine = program_machine(tree, RunSetup{.start = "work", .host_environment = kHostEnvironment});
  std::vector<int> script = key_script(keys);
  script.push_back('Q');
  EXPECT_EQ(run_keys(*machine, script), 0);
  return machine;
}

// Execute on an entry with a typed command line, and one key for the wait afterwards.
void execute(Machine& machine, const std::string& entry, const std::string& line) {
  cursor_to(machine.program, entry);
  push_text(machine.console, line + "\r ");
  execute_program(machine.program);
}

TEST(Execute, CommandTailDriveByteAndArguments) {
  struct Case {
    std::string line;
    std::string tail;  // count byte, characters, carriage return
    uint8_t fcb_drive;
    std::string arguments;
  };
  const Case cases[] = {
      {"a:/s", "\x05 a:/s\r", 1, "a:/s"},
      {"", "\x01 \r", 0, ""},
      {"one \"two  words\" \\\"q\\\"", std::string("\x17 one \"two  words\" \\\"q\\\"\r"), 0, "one|two  words|\"q\""},
      {"-l C:\\x d:", "\x0b -l C:\\x d:\r", 3, "-l|C:\\x|d:"},  // the first colon counts
      {":x", "\x03 :x\r", 0, ":x"},                               // a colon that comes first does not
  };
  for (const Case& c : cases) {
    HostTree tree;
    make_tree(tree);
    auto machine = started(tree);
    execute(*machine, "RUN", c.line);
    const Startup& startup = machine->program.startup;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup.command_tail), c.tail.size()), c.tail) << c.line;
    EXPECT_EQ(startup.prefix[0x5C], c.fcb_drive) << c.line;
    EXPECT_EQ(recorded(tree, "arg"), c.arguments) << c.line;
    EXPECT_EQ(recorded(tree, "pwd"), host_dir(tree, "work")) << c.line;
  }
}

TEST(Execute, ComExeOrAFileTheHostWouldRun) {
  struct Case {
    const char* entry;
    bool runs;
  };
  for (const Case& c : {Case{"RUN", true}, Case{"PROG.BAT", false}, Case{"NOTES", false}, Case{"..", false}}) {
    HostTree tree;
    make_tree(tree);
    auto machine = started(tree);
    cursor_to(machine->program, c.entry);
    push_text(machine->console, "\r ");
    execute_program(machine->program);
    EXPECT_EQ(machine->console.terminal_handoffs, c.runs ? 1 : 0) << c.entry;
    EXPECT_EQ(fs::exists(tree.root / "record.txt"), c.runs) << c.entry;
    if (!c.runs) {
      EXPECT_TRUE(shows(last_screen(*machine), 24, 1, kTypeMessage)) << c.entry;
    }
  }
}

// The type test passes a directory named like a program; the host then says why it cannot run.
TEST(Execute, ADirectoryNamedLikeAProgramFailsToStartWithTheReason) {
  HostTree tree;
  make_tree(tree);
  auto machine = started(tree);
  execute(*machine, "X.COM", "");
  EXPECT_EQ(machine->console.console_output, "cannot run C:\\WORK\\X.COM: Permission denied\r\n");
  EXPECT_EQ(machine->console.terminal_handoffs, 1);
  EXPECT_TRUE(shows(last_screen(*machine), 24, 0, kKeyWait));
}

TEST(Execute, EscAtTheCommandLineRunsNothing) {
  HostTree tree;
  make_tree(tree);
  auto machine = started(tree);
  cursor_to(machine->program, "RUN");
  push_text(machine->console, "abc");
  push_key(machine->console, kKeyEsc);
  execute_program(machine->program);
  EXPECT_EQ(machine->console.terminal_handoffs, 0);
  EXPECT_FALSE(fs::exists(tree.root / "record.txt"));
}

// The child's screen: blank, and after the child only the key prompt on the
// bottom row; then the two windows with the menu.
TEST(Execute, KeyWaitOnTheChildsScreenThenTheWindowsAgain) {
  HostTree tree;
  make_tree(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work", .host_environment = kHostEnvironment});
  // Down to RUN; E, the prompt, Enter, the key, Quit.
  ASSERT_EQ(run_keys(*machine, on_run({'e', "x\r", ' ', 'Q'})), 0);
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  int prompt = find_screen(*machine, 24, "Enter command line information - RUN ");
  ASSERT_GE(prompt, 0);
  int wait = prompt + 2;  // the prompt and the x typed there
  ASSERT_LT(wait + 1, static_cast<int>(screens.size()));
  for (int row = 0; row < 24; ++row) EXPECT_EQ(row_text(screens[wait], row), std::string(80, ' ')) << row;
  EXPECT_TRUE(shows(screens[wait], 24, 0, kKeyWait));
  const Snapshot& after = screens[wait + 1];
  EXPECT_EQ(listed_names(after, 1), ". .. X.COM A.TXT NOTES PROG.BAT RUN");
  EXPECT_TRUE(shows(after, 8, 2, "\x10"));
  EXPECT_TRUE(shows(after, 24, 3, "Clear_marks", 0x70));
  EXPECT_EQ(after.cursor_row, 8);
  EXPECT_EQ(after.cursor_column, 1);
  EXPECT_EQ(recorded(tree, "arg"), "x");
}

// The host's PATH comes first: a file in a shown directory never decides
// which program a command name runs.
TEST(Execute, PathListsTheWindowsDirectoriesAfterTheHostsPath) {
  HostTree tree;
  make_tree(tree);
  auto notice = started(tree);
  execute(*notice, "RUN", "");
  EXPECT_EQ(recorded(tree, "path"), "/usr/bin:/bin:" + host_dir(tree, "work"));
  auto both = started(tree, {function_key(6), "c:\\other\r", kKeyLeft});
  execute(*both, "RUN", "");
  EXPECT_EQ(recorded(tree, "path"), "/usr/bin:/bin:" + host_dir(tree, "work") + ":" + host_dir(tree, "other"));
}

// PATH= and two directories of 39 characters pass the variable's 80 bytes: it
// lists the left one, whole, and no part of the right one.
TEST(Execute, PathWithoutTheRightDirectoryWhenBothDoNotFit) {
  HostTree tree;
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/";
  make_host_program(tree, deep + "DDDDDDDD/RUN");
  make_file(tree, deep + "EEEEEEEE/E.TXT", 1);
  auto machine = program_machine(tree, RunSetup{.start = deep + "DDDDDDDD", .host_environment = kHostEnvironment});
  ASSERT_EQ(run_keys(*machine, key_script({function_key(6), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\EEEEEEEE\r",
                                           kKeyLeft, 'Q'})),
            0);
  execute(*machine, "RUN", "");
  EXPECT_EQ(recorded(tree, "path"), "/usr/bin:/bin:" + host_dir(tree, deep + "DDDDDDDD"));
}

// The start-up copy holds the first 1,024 bytes of the environment: a variable
// cut there is not handed on cut (the child sees the host's whole value), and
// the PATH variable is added all the same.
TEST(Execute, AFullEnvironmentCopy) {
  HostTree tree;
  make_tree(tree);
  make_host_program(tree, "work/BIG", "echo \"big=${#BIG}\" >> " + (tree.root / "record.txt").string());
  std::vector<std::string> environment = kHostEnvironment;
  environment.push_back("BIG=" + std::string(1500, 'x'));
  auto machine = program_machine(tree, RunSetup{.start = "work", .host_environment = environment});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  ASSERT_GT(dos_environment(machine->program.dos).size(), 1024u);
  execute(*machine, "BIG", "");
  EXPECT_EQ(recorded(tree, "big"), "1500");
  EXPECT_EQ(recorded(tree, "path"), "/usr/bin:/bin:" + host_dir(tree, "work"));
}

TEST(Execute, BothWindowsReadAgainWithoutMarks) {
  HostTree tree;
  make_tree(tree);
  make_host_program(tree, "work/UPDATE", "touch ZNEW.TXT; rm ../other/Y.TXT; touch ../other/Z.TXT");
  make_file(tree, "other/W.TXT", 10);
  auto machine = started(tree, {function_key(6), "c:\\other\r", kKeyLeft});
  Program& program = machine->program;
  for (int w = 1; w <= 2; ++w) entry_at(program.pool, window_record(program, w).entries, 3).display_attribute = kMarked;
  execute(*machine, "UPDATE", "");
  for (int w = 1; w <= 2; ++w) EXPECT_EQ(entry_names(program, window_record(program, w).entries, kMarked), "") << w;
  const Snapshot screen = screen_now(*machine);
  EXPECT_EQ(listed_names(screen, 1), ". .. X.COM A.TXT NOTES PROG.BAT RUN UPDATE ZNEW.TXT");
  EXPECT_EQ(listed_names(screen, 2), ". .. W.TXT Z.TXT");
  EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70));
  EXPECT_TRUE(shows(screen, 1, 56, "C:\\OTHER", 0x70));
  EXPECT_TRUE(shows(screen, 22, 42, "dir. size:    2K", 0x70));  // W.TXT; Y.TXT is gone, Z.TXT empty
  EXPECT_EQ(program.windows.current_window, 1);
}

TEST(Execute, ARightWindowWithoutDirectoryShowsTheHelpTextAfterwards) {
  HostTree tree;
  make_tree(tree);
  auto machine = started(tree);
  ASSERT_EQ(window_record(machine->program, 2).content, kNotice);
  execute(*machine, "RUN", "");
  const Snapshot screen = screen_now(*machine);
  EXPECT_EQ(window_record(machine->program, 2).content, kHelp);
  EXPECT_TRUE(shows(screen, 1, 49, "B.EXE Brimstave vs 3.52", 0x70));
  EXPECT_TRUE(shows(screen, 22, 42 + (37 - static_cast<int>(std::strlen(kMakerLine))) / 2, kMakerLine, 0x70));
  EXPECT_TRUE(shows(screen, 3, 42, " F1   Help/Dir flip left window", 0x1F));
  EXPECT_TRUE(shows(screen, 21, 42, " <CR> Execute selected command", 0x1F));
}

// A left window that showed the help text shows its listing afterwards, read
// again, with its title and header lines.
TEST(Execute, ALeftWindowOnTheHelpTextShowsItsListingReadAgain) {
  HostTree tree;
  make_tree(tree);
  make_host_program(tree, "other/UPDATE", "touch ../work/ZNEW.TXT");
  auto machine = started(tree, {function_key(6), "c:\\other\r", kKeyLeft, function_key(1)});
  Program& program = machine->program;
  ASSERT_EQ(window_record(program, 1).content, kHelp);
  ASSERT_EQ(program.windows.current_window, 2);
  execute(*machine, "UPDATE", "");
  const Snapshot screen = screen_now(*machine);
  EXPECT_EQ(window_record(program, 1).content, kListing);
  EXPECT_EQ(listed_names(screen, 1), ". .. X.COM A.TXT NOTES PROG.BAT RUN ZNEW.TXT");
  EXPECT_TRUE(shows(screen, 0, 16, "drive C", 0x1F));
  EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70));
  EXPECT_TRUE(shows(screen, 22, 1, "dir. size:", 0x70));
  EXPECT_EQ(recorded(tree, "pwd"), host_dir(tree, "other"));
  EXPECT_EQ(program.windows.current_window, 2);
}

// The default drive is put back; the window's drive keeps the window's directory.
TEST(Execute, AChildOnDriveAWithCTheDefault) {
  HostTree a, c;
  make_host_program(a, "tools/RUN");
  make_directory_at(c, "work");
  auto machine = machine_with_drives({{'A', &a}, {'C', &c}}, c.root / "work");
  ASSERT_EQ(run_keys(*machine, key_script({function_key(5), "a:\\tools\r", 'Q'})), 0);
  DosServices& dos = machine->program.dos;
  dos_select_drive(dos, 2);
  execute(*machine, "RUN", "");
  EXPECT_EQ(recorded(a, "pwd"), (a.root / "tools").string());
  EXPECT_EQ(dos_current_drive(dos), 2);
  char directory[64] = {};
  ASSERT_TRUE(dos_current_directory(dos, 1, directory));
  EXPECT_STREQ(directory, "TOOLS");
}

// The directory is read again as any directory is: one that is gone gives an empty list, without a message.
TEST(Execute, AChildThatRemovedTheWindowsDirectory) {
  HostTree tree;
  make_tree(tree);
  make_host_program(tree, "work/gone/KILL", "cd .. && rm -r gone");
  auto machine = started(tree, {function_key(5), "c:\\work\\gone\r"});
  execute(*machine, "KILL", "");
  ASSERT_FALSE(fs::exists(tree.root / "work" / "gone"));
  const Snapshot screen = screen_now(*machine);
  EXPECT_EQ(listed_names(screen, 1), "");
  EXPECT_TRUE(shows(screen, 1, 13, "C:\\WORK\\GONE", 0x70));
  EXPECT_TRUE(shows(screen, 2, 2, "\x10", 0x1F));
  EXPECT_EQ(window_record(machine->program, 1).cursor_index, 1);
  EXPECT_EQ(window_record(machine->program, 1).cursor_row, 0);
  EXPECT_EQ(machine->console.console_output, "");
}

// A re-read table shorter than the old cursor index: the cursor on its last
// entry, on the row that keeps the page full (here the bottom row, not row 3).
TEST(Execute, ACursorPastTheShorterTableGoesToItsLastEntry) {
  HostTree tree;
  make_tree(tree);
  for (int i = 10; i < 50; ++i) make_file(tree, "many/F" + std::to_string(i) + ".TXT", 1);
  make_host_program(tree, "work/SHRINK", "i=33; while [ $i -lt 50 ]; do rm ../many/F$i.TXT; i=$((i+1)); done");
  // The right window lists . .. F10 to F49; Ctrl-End puts its cursor on F49
  // (entry 42) at row 19, and Up 16 times on F33 (entry 26) at row 3.
  std::vector<int> keys = key_script({function_key(6), "c:\\many\r", kKeyCtrlEnd});
  keys.insert(keys.end(), 16, kKeyUp);
  keys.push_back(kKeyLeft);
  keys.push_back('Q');
  auto machine = program_machine(tree, RunSetup{.start = "work", .host_environment = kHostEnvironment});
  ASSERT_EQ(run_keys(*machine, keys), 0);
  Program& program = machine->program;
  ASSERT_EQ(window_record(program, 2).cursor_index, 26);
  ASSERT_EQ(window_record(program, 2).cursor_row, 3);
  execute(*machine, "SHRINK", "");
  // . .. F10 to F32 are left: 25 entries, the page shows entries 6 (F13) to 25 (F32).
  EXPECT_EQ(window_record(program, 2).cursor_index, 25);
  EXPECT_EQ(window_record(program, 2).cursor_row, 19);
  const Snapshot screen = screen_now(*machine);
  EXPECT_TRUE(shows(screen, 2, 44, "F13      TXT"));
  EXPECT_TRUE(shows(screen, 21, 44, "F32      TXT"));
  EXPECT_TRUE(shows(screen, 21, 43, "\x10", 0x1F));
}

// E and S need more than 32 KB of DOS memory above the data area; the menu items run them without the test.
TEST(Execute, LettersNeedChildMemoryAndMenuItemsRunThem) {
  HostTree tree;
  make_tree(tree);
  auto small = program_machine(tree, RunSetup{.start = "work", .memory_bytes = 98304, .host_environment = kHostEnvironment});
  ASSERT_EQ(run_keys(*small, {kKeyDown, kKeyTab, 'E', 'e', 'S', 's', 'Q'}), 0);
  EXPECT_EQ(find_screen(*small, 24, "Enter command line"), -1);
  EXPECT_EQ(small->console.terminal_handoffs, 0);
  EXPECT_EQ(small->program.menu.menu_selection, 1);  // left as Tab set it
  auto full = program_machine(tree, RunSetup{.start = "work", .host_environment = kHostEnvironment});
  // RUN under the cursor; Execute is the seventh item of the main menu.
  ASSERT_EQ(run_keys(*full, on_run({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyEnter, "menu\r", ' ', 'Q'})), 0);
  EXPECT_EQ(recorded(tree, "arg"), "menu");
  EXPECT_TRUE(shows(last_screen(*full), 24, 3, "Clear_marks", 0x70));
}

// Every DOS call and pool request of Execute failing in turn: the pool and the
// host descriptors stay sound, and no file changes but the one the child writes.
TEST(Execute, EveryFailureLeavesThePoolAndTheFilesSound) {
  std::string before;  // each run's fresh tree (its program names the tree's own path)
  Sweep sweep;
  sweep.make_tree = [&](const HostTree& tree) {
    make_tree(tree);
    before = tree_files(tree);
  };
  sweep.setup = {.start = "work", .host_environment = kHostEnvironment};
  sweep.keys_before = on_run({});
  sweep.keys = key_script({"x\r", ' '});
  sweep.command = [](Machine& machine) { execute_program(machine.program); };
  sweep.check_files = [&](const HostTree& tree, Machine&, const SweepRun& run) {
    fs::remove(tree.root / "record.txt");
    EXPECT_EQ(tree_files(tree), before) << static_cast<int>(run.fault.call) << " " << run.nth;
  };
  EXPECT_GT(sweep_every_fault(sweep), 0);
}

}  // namespace
