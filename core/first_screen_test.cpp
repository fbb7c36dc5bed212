#include <cstring>

#include "core/keyboard.h"
#include "help/help.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace {

constexpr char kPointer[] = "\x10";
constexpr char kStartMessage[] = "Either the current directory is empty or we ran out of memory\r\n";

// C:\WORK with a sub-directory and a file, created in this order (the order DOS lists them).
void make_work_directory(const HostTree& tree) {
  make_directory_at(tree, "work/docs", Stamp{1988, 3, 15, 9, 5});
  make_file(tree, "work/readme.txt", 1500, Stamp{1990, 1, 1, 0, 0});
}

// Column where put_title starts a text in a 37-column window whose outer left column is `left`.
int centred_column(int left, const char* text) { return left + 1 + (37 - static_cast<int>(std::strlen(text))) / 2; }

struct Attributes {
  int normal, bright;
};

void expect_first_screen(const Snapshot& screen, Attributes a) {
  // Left window: drive line, path title, entries with the pointer on the first, status line.
  EXPECT_TRUE(shows(screen, 0, 16, "drive C", a.bright));
  EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70));
  EXPECT_TRUE(shows(screen, 2, 2, kPointer, a.bright));
  EXPECT_TRUE(shows(screen, 2, 3, ".            <DIR>  ", a.normal));
  EXPECT_TRUE(shows(screen, 3, 3, "..           <DIR>  ", a.normal));
  EXPECT_TRUE(shows(screen, 4, 3, "DOCS         <DIR>  031588  9:05   ", a.normal));
  EXPECT_TRUE(shows(screen, 5, 3, "README   TXT     2K 010190  0:00   ", a.normal));
  EXPECT_TRUE(shows(screen, 3, 2, " ", a.normal));
  EXPECT_TRUE(shows(screen, 6, 3, std::string(35, ' '), a.normal));
  EXPECT_TRUE(shows(screen, 22, 1, "dir. size:    2K     disk left: 4096K", 0x70));
  // Right window: the product title, the maker's line and the notice.
  EXPECT_TRUE(shows(screen, 1, 49, "B.EXE Brimstave vs 3.52", 0x70));
  EXPECT_TRUE(shows(screen, 22, centred_column(41, kMakerLine), kMakerLine, 0x70));
  EXPECT_TRUE(shows(screen, 6, 42, "  If you are using this program", a.bright));
  EXPECT_TRUE(shows(screen, 20, 42, "       Press <F2> for help", a.bright));
  // Menu: the 10-item row with Clear_marks highlighted.
  EXPECT_TRUE(shows(screen, 24, 1, "  ", a.normal));
  EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x70));
  EXPECT_TRUE(shows(screen, 24, 14, " Copy Delete Backup Move Rename Execute Shell View Quit ", a.normal));
  EXPECT_TRUE(shows(screen, 23, 0, std::string(80, ' '), a.normal));
  // Columns 39 and 40 belong to no window.
  for (int row = 0; row <= 22; ++row) EXPECT_TRUE(shows(screen, row, 39, "  ", a.normal & 0xF0)) << row;
  EXPECT_EQ(screen.cursor_row, 2);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST(FirstScreen, ShowsStartDirectoryNoticeAndMenuInColour) {
  HostTree tree;
  make_work_directory(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  ASSERT_EQ(machine->console.snapshots.size(), 1u);
  expect_first_screen(machine->console.snapshots[0], Attributes{0x17, 0x1F});
  EXPECT_EQ(machine->program.windows.start_drive, 'C');
  EXPECT_EQ(machine->console.console_output, "");
}

TEST(FirstScreen, MonochromeAdapterUsesPlainAttributes) {
  HostTree tree;
  make_work_directory(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work", .monochrome_adapter = true});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  expect_first_screen(machine->console.snapshots[0], Attributes{0x07, 0x0F});
}

TEST(FirstScreen, CommandTailLetterMChoosesMonochrome) {
  struct Case {
    const char* tail;
    bool colour;
  };
  for (Case c : {Case{" m", false}, Case{" /M", false}, Case{" XMAS", false}, Case{" -x /a", true}, Case{"", true}}) {
    HostTree tree;
    make_work_directory(tree);
    auto machine = program_machine(tree, RunSetup{.start = "work", .command_tail = c.tail});
    ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
    EXPECT_EQ(machine->program.screen.colour_flag, c.colour) << '"' << c.tail << '"';
    EXPECT_TRUE(shows(last_screen(*machine), 24, 15, "Copy", c.colour ? 0x17 : 0x07)) << '"' << c.tail << '"';
  }
}

TEST(FirstScreen, RootShowsDriveLetterAndColonAsTitle) {
  HostTree tree;
  make_file(tree, "only.dat", 10);
  auto machine = program_machine(tree, RunSetup{.label = "TOOLS"});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  const Snapshot& screen = last_screen(*machine);
  EXPECT_TRUE(shows(screen, 0, 17, "TOOLS", 0x1F));
  EXPECT_TRUE(shows(screen, 1, 18, "C:", 0x70));
  EXPECT_TRUE(shows(screen, 2, 3, "ONLY     DAT     2K", 0x17));
}

TEST(FirstScreen, EmptyStartDirectoryEndsOnTheConsole) {
  HostTree tree;
  auto machine = program_machine(tree);
  EXPECT_EQ(run_keys(*machine, {'Q'}), 0);
  EXPECT_EQ(machine->console.console_output, kStartMessage);
  EXPECT_TRUE(machine->console.snapshots.empty());
  EXPECT_TRUE(check_pool_blocks(machine->program));  // the start path and its empty table given back
}

// The least pool start-up allows holds the first screen's blocks; each request
// refused in turn all the same (by the fault door) ends the run with the
// console message before the screen, or later with the screen up, never
// touching a block it lacks and leaving none behind.
TEST(FirstScreen, EachRefusedPoolRequestEndsOrGoesOnSoundly) {
  uint32_t ended_early = 0;
  for (uint32_t nth = 1;; ++nth) {
    SCOPED_TRACE("pool request " + std::to_string(nth));
    HostTree tree;
    make_file(tree, "a.txt", 10);
    make_file(tree, "save/b.txt", 10);
    auto machine = program_machine(tree, RunSetup{.second = (tree.root / "save").string()});
    Program& program = machine->program;
    pool_inject_fault(program.pool, nth);
    testing::internal::CaptureStderr();
    // Esc for each message: a second directory the pool cannot hold shows two
    EXPECT_EQ(run_keys(*machine, {kKeyEsc, kKeyEsc, 'Q'}), 0);
    testing::internal::GetCapturedStderr();
    if (program.pool.faults.refused == 0) break;
    if (machine->console.snapshots.empty()) {
      ++ended_early;
      EXPECT_TRUE(machine->console.console_output.ends_with(kStartMessage)) << machine->console.console_output;
      std::vector<PoolRef> used;
      EXPECT_TRUE(pool_walk(program.pool, used) && used.empty()) << used.size() << " blocks kept";
    }
    EXPECT_TRUE(check_pool_blocks(program));
  }
  // Three window records, two disk records, six screen window records, the
  // path, the table, two entries.
  EXPECT_EQ(ended_early, 15u);
}

// With the least pool and a start directory that all but fills it, the screen
// records are there before the directory takes the rest: the first screen
// shows whole, and the second start directory that no longer fits says so on
// it. A directory that does not fit ends the start on the console, every block
// given back.
TEST(FirstScreen, AFullStartDirectoryInTheLeastPoolLeavesRoomForTheScreen) {
  for (int files : {230, 235}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    HostTree tree;
    for (int i = 0; i < files; ++i) make_file(tree, "big/f" + std::to_string(i), 1);
    make_file(tree, "save/b.txt", 10);
    auto machine = program_machine(tree, RunSetup{.start = "big", .second = (tree.root / "save").string()});
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_keys(*machine, {kKeyEsc, kKeyEsc, kKeyEsc, 'Q'}, MemoryOptions{12000}), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(check_pool_blocks(machine->program));
    if (files == 235) {
      EXPECT_TRUE(machine->console.snapshots.empty());
      EXPECT_EQ(machine->console.console_output, std::string("Out of memory, directory not read. \r\n") + kStartMessage);
      std::vector<PoolRef> used;
      EXPECT_TRUE(pool_walk(machine->program.pool, used) && used.empty()) << used.size() << " blocks kept";
      continue;
    }
    ASSERT_FALSE(machine->console.snapshots.empty()) << machine->console.console_output;
    const Snapshot& first = machine->console.snapshots[0];
    EXPECT_TRUE(shows(first, 1, 16, "C:\\BIG", 0x70)) << row_text(first, 1);
    EXPECT_TRUE(shows(first, 2, 3, ".            <DIR>  ", 0x17));
    EXPECT_TRUE(shows(first, 1, 49, "B.EXE Brimstave vs 3.52", 0x70)) << row_text(first, 1);
    EXPECT_TRUE(shows(first, 23, 0, std::string(80, ' '), 0x17));
    EXPECT_GE(find_screen(*machine, 24, "Out of memory"), 0) << row_text(first, 24);
    for (PoolRef ref : machine->program.screen.windows) EXPECT_NE(ref, 0u);
  }
}

TEST(FirstScreen, StartDirectoryBeyondThePoolEndsOnTheConsole) {
  HostTree tree;
  for (int i = 0; i < 400; ++i) make_file(tree, "big/f" + std::to_string(i), 1);
  auto machine = program_machine(tree, RunSetup{.start = "big"});
  testing::internal::CaptureStderr();
  int status = run_keys(*machine, {'Q'}, MemoryOptions{12000});
  std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(machine->console.console_output, std::string("Out of memory, directory not read. \r\n") + kStartMessage);
  EXPECT_NE(error.find("--pool"), std::string::npos) << error;
  EXPECT_TRUE(machine->console.snapshots.empty());
}

// A start directory of 5,000 entries opens in a pool that may grow; with the
// DOS memory given the budget is exact and the hint names --memory.
TEST(FirstScreen, ALargeStartDirectoryOpensUnlessTheMemoryIsGiven) {
  HostTree tree;
  for (int i = 0; i < 5000; ++i) make_file(tree, "big/f" + std::to_string(i), 1);
  struct Case {
    MemoryOptions memory;
    bool opens;
  };
  MemoryOptions growing, given;
  growing.grow_to = 64u << 20;
  given.memory_given = true;
  for (const Case& c : {Case{growing, true}, Case{given, false}}) {
    auto machine = program_machine(tree, RunSetup{.start = "big"});
    testing::internal::CaptureStderr();
    run_keys(*machine, {'Q'}, c.memory);
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(machine->console.snapshots.empty(), !c.opens);
    if (c.opens) {
      EXPECT_TRUE(shows(machine->console.snapshots[0], 4, 3, "F0       ", 0x17));
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(machine->console.console_output, std::string("Out of memory, directory not read. \r\n") + kStartMessage);
      EXPECT_NE(error.find("leave --memory out"), std::string::npos) << error;
    }
  }
}

TEST(Redraw, RedrawKeysPutTheHelpTextWhereTheNoticeWas) {
  for (int key : {shift_function_key(1), shift_function_key(2), shift_function_key(9), shift_function_key(10)}) {
    HostTree tree;
    make_work_directory(tree);
    auto machine = program_machine(tree, RunSetup{.start = "work"});
    ASSERT_EQ(run_keys(*machine, {kKeyDown, kKeyTab, key, 'Q'}), 0) << key;
    const Snapshot& screen = last_screen(*machine);
    EXPECT_TRUE(shows(screen, 1, 49, "B.EXE Brimstave vs 3.52", 0x70)) << key;
    EXPECT_TRUE(shows(screen, 3, 42, " F1   Help/Dir flip left window", 0x1F)) << key;
    EXPECT_TRUE(shows(screen, 6, 42, " F4   Display sub directory on right", 0x1F)) << key;
    EXPECT_TRUE(shows(screen, 21, 42, " <CR> Execute selected command", 0x1F)) << key;
    EXPECT_EQ(window_record(machine->program, 2).content, kHelp) << key;
    // The left window is drawn again with its cursor where it was, the menu reset.
    EXPECT_TRUE(shows(screen, 3, 2, kPointer, 0x1F)) << key;
    EXPECT_TRUE(shows(screen, 2, 2, " ", 0x17)) << key;
    EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70)) << key;
    EXPECT_TRUE(shows(screen, 22, 1, "dir. size:    2K     disk left: 4096K", 0x70)) << key;
    EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x70)) << key;
    EXPECT_TRUE(shows(screen, 24, 15, "Copy", 0x17)) << key;
    EXPECT_EQ(screen.cursor_row, 3) << key;
    EXPECT_EQ(screen.cursor_column, 1) << key;
  }
}

TEST(Redraw, BringsBackTheListingBehindTheHelpText) {
  HostTree tree;
  make_work_directory(tree);
  make_file(tree, "other/a.txt", 100);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  // The right window lists C:\OTHER; the left, its cursor on DOCS, shows the help text.
  ASSERT_EQ(run_keys(*machine, key_script({function_key(6), "C:\\OTHER\r", kKeyLeft, kKeyDown, kKeyDown,
                                           function_key(1), shift_function_key(1), 'Q'})),
            0);
  Program& program = machine->program;
  EXPECT_EQ(program.windows.current_window, 2);
  EXPECT_EQ(window_record(program, 1).content, kListing);
  const Snapshot& screen = last_screen(*machine);
  EXPECT_TRUE(shows(screen, 4, 2, kPointer, 0x1F));
  EXPECT_TRUE(shows(screen, 4, 3, "DOCS ", 0x17));
  EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70));
  EXPECT_TRUE(shows(screen, 1, 56, "C:\\OTHER", 0x70));
  EXPECT_TRUE(shows(screen, 2, 43, kPointer, 0x1F));
  EXPECT_TRUE(shows(screen, 2, 44, ".            <DIR>", 0x17));
  EXPECT_TRUE(shows(screen, 22, 42, "dir. size:    2K     disk left: 4096K", 0x70));
  EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x70));
  EXPECT_EQ(screen.cursor_row, 2);
  EXPECT_EQ(screen.cursor_column, 42);
}

}  // namespace

namespace {

// A directory given for the right window lists there in place of the notice,
// on the start drive or, outside every drive, on a drive of its own; the focus
// and the DOS current directory stay with the start directory.
TEST(FirstScreen, ASecondStartDirectoryListsInTheRightWindow) {
  HostTree tree, elsewhere;
  make_work_directory(tree);
  make_file(tree, "other/notes.txt", 10);
  make_file(elsewhere, "photos/cat.jpg", 10);
  struct Case {
    std::string second;
    const char* title;
    const char* listed;
  };
  for (const Case& c : {Case{(tree.root / "other").string(), "C:\\OTHER", ". .. NOTES.TXT"},
                        Case{(elsewhere.root / "photos").string(), "D:", "CAT.JPG"}}) {
    auto machine = program_machine(tree, RunSetup{.start = "work", .second = c.second});
    ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
    const Snapshot& screen = machine->console.snapshots[0];
    EXPECT_NE(row_text(screen, 1, 41, 79).find(c.title), std::string::npos) << row_text(screen, 1, 41, 79);
    EXPECT_EQ(listed_names(screen, 2), c.listed) << c.second;
    EXPECT_EQ(listed_names(screen, 1), ". .. DOCS README.TXT");
    EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x70));
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 1);
    EXPECT_EQ(machine->program.windows.current_window, 1);
    EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
  }
}

}  // namespace
