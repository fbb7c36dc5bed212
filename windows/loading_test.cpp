#include "windows/loading.h"

#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace {

constexpr int kF3 = function_key(3), kF4 = function_key(4), kF5 = function_key(5), kF6 = function_key(6);

// C:\OTHER with one file, C:\WORK (the start) with a sub-directory and two
// files. Entries are made in name order, so DOS lists them in that order
// whether it goes by creation or, for equal creation times, by name.
void make_tree(const HostTree& tree) {
  make_directory_at(tree, "other");
  make_file(tree, "other/x.txt", 1);
  make_directory_at(tree, "work/sub");
  make_file(tree, "work/sub/inner.txt", 5);
  make_file(tree, "work/a.txt", 3000);
  make_file(tree, "work/b.doc", 100);
}

struct Session {
  HostTree tree;
  std::unique_ptr<Machine> machine;
  Program& program() { return machine->program; }
  const Snapshot& screen(int i) { return machine->console.snapshots.at(i); }
};

// Runs the keys in a fresh machine started in C:\WORK; the script ends with Q.
void run(Session& r, std::initializer_list<ScriptItem> keys, const MemoryOptions& memory = {}) {
  make_tree(r.tree);
  r.machine = program_machine(r.tree, RunSetup{.start = "work"});
  ASSERT_NE(r.machine, nullptr);
  ASSERT_EQ(run_keys(*r.machine, key_script(keys), memory), 0);
}

TEST(OpenSubdirectory, OnAFileChangesNothing) {
  Session r;
  run(r, {kKeyDown, kKeyDown, kKeyDown, kF3, kF4, 'Q'});
  EXPECT_TRUE(same_screen(r.screen(3), r.screen(5)));
  EXPECT_EQ(window_record(r.program(), 2).entries, 0u);
  EXPECT_EQ(dos_current_path(*r.machine), "C:\\WORK");
}

TEST(OpenSubdirectory, F3IntoSubShowsItInTheLeftWindow) {
  Session r;
  run(r, {kKeyDown, kKeyDown, kF3, 'Q'});
  const Snapshot& screen = last_screen(*r.machine);
  EXPECT_TRUE(shows(screen, 1, 14, "C:\\WORK\\SUB", 0x70));
  EXPECT_EQ(listed_names(screen, 1), ". .. INNER.TXT");
  EXPECT_TRUE(shows(screen, 2, 2, "\x10"));
  EXPECT_EQ(dos_current_path(*r.machine), "C:\\WORK\\SUB");
  EXPECT_EQ(r.program().windows.current_window, 1);
}

TEST(OpenSubdirectory, DotDotShowsTheParentInEitherWindow) {
  Session left;
  run(left, {kKeyDown, kF3, 'Q'});
  EXPECT_TRUE(shows(last_screen(*left.machine), 1, 18, "C:", 0x70));
  EXPECT_EQ(listed_names(last_screen(*left.machine), 1), "OTHER WORK");
  EXPECT_EQ(dos_current_path(*left.machine), "C:\\");

  // F4 shows it on the right and makes the right window current; the left one keeps its directory.
  Session right;
  run(right, {kKeyDown, kF4, 'Q'});
  const Snapshot& screen = last_screen(*right.machine);
  EXPECT_TRUE(shows(screen, 1, 59, "C:", 0x70));
  EXPECT_EQ(listed_names(screen, 2), "OTHER WORK");
  EXPECT_EQ(listed_names(screen, 1), ". .. SUB A.TXT B.DOC");
  EXPECT_EQ(right.program().windows.current_window, 2);
  EXPECT_EQ(window_record(right.program(), 2).drive, 'C');
  EXPECT_EQ(dos_current_path(*right.machine), "C:\\");
  EXPECT_EQ(screen.cursor_column, 42);
}

TEST(OpenSubdirectory, F4OnDotIsAConflictWhileTheEntryIsHighlighted) {
  Session r;
  run(r, {kF4, 'x', 'Q'});
  int message = find_screen(*r.machine, 24, "Conflicting path  Press any key to continue  ");
  ASSERT_EQ(message, 1);
  EXPECT_TRUE(shows(r.screen(1), 2, 3, ".            <DIR>", 0x70));
  // Afterwards the entry is plain again and the right window still shows the notice.
  EXPECT_TRUE(shows(r.screen(2), 2, 3, ".            <DIR>", 0x17));
  EXPECT_TRUE(shows(r.screen(2), 1, 49, "B.EXE Brimstave vs 3.52", 0x70));
  EXPECT_EQ(window_record(r.program(), 2).entries, 0u);
  EXPECT_EQ(r.program().windows.current_window, 1);
}

TEST(OpenSubdirectory, F3OnDotReadsTheWindowAgain) {
  Session once, r;
  run(once, {function_key(8), 'Q'});
  run(r, {function_key(8), kF3, 'Q'});
  // The old table, its entries and path went back to the pool.
  EXPECT_EQ(pool_free_total(r.program().pool), pool_free_total(once.program().pool));
  EXPECT_EQ(listed_names(r.screen(1), 1), ". .. SUB B.DOC A.TXT");
  EXPECT_EQ(listed_names(r.screen(2), 1), ". .. SUB A.TXT B.DOC");
  EXPECT_EQ(window_record(r.program(), 1).cursor_index, 1);
}

TEST(OpenSubdirectory, ReadingAgainClearsTheMarks) {
  Session r;
  run(r, {'Q'});
  Program& program = r.program();
  PoolRef table = window_record(program, 1).entries;
  entry_at(program.pool, table, 4).display_attribute = kMarked;
  open_subdirectory(program, kF3);
  EXPECT_EQ(entry_names(program, window_record(program, 1).entries, kMarked), "");
  EXPECT_EQ(entry_names(program, window_record(program, 1).entries), ". .. SUB A.TXT B.DOC");
}

TEST(LoadNewPath, RefusedPathsAskAgainUntilEsc) {
  Session r;
  run(r, {kF6, "c:\\other\r", kKeyLeft, kF5, "nowhere\r", 'x', "..\\OTHER\r", 'x', kKeyEsc, 'Q'});
  int invalid = find_screen(*r.machine, 24, "Invalid path  Press any key to continue  ");
  ASSERT_GT(invalid, 0);
  EXPECT_TRUE(shows(r.screen(invalid + 1), 24, 1, "New path ? "));
  int conflict = find_screen(*r.machine, 24, "Conflicting path  Press any key to continue  ", invalid);
  ASSERT_GT(conflict, invalid);
  EXPECT_TRUE(shows(r.screen(conflict + 1), 24, 1, "New path ? "));
  const Snapshot& screen = last_screen(*r.machine);
  EXPECT_TRUE(shows(screen, 1, 16, "C:\\WORK", 0x70));
  EXPECT_EQ(listed_names(screen, 1), ". .. SUB A.TXT B.DOC");
  EXPECT_EQ(r.program().windows.current_window, 1);
  EXPECT_EQ(dos_current_path(*r.machine), "C:\\WORK");
}

TEST(LoadNewPath, F6TurnsTheNoticeIntoAListing) {
  Session r;
  run(r, {kF6, "\\other\r", kKeyLeft, kKeyRight, 'Q'});
  const Snapshot& screen = last_screen(*r.machine);
  EXPECT_TRUE(shows(screen, 1, 56, "C:\\OTHER", 0x70));
  EXPECT_EQ(listed_names(screen, 2), ". .. X.TXT");
  EXPECT_TRUE(shows(screen, 22, 42, "dir. size:"));
  const DirWindow& right = window_record(r.program(), 2);
  EXPECT_EQ(right.content, kListing);
  EXPECT_EQ(right.drive, 'C');
  EXPECT_STREQ(path_text(r.program().pool, right.path), "C:\\OTHER\\");
  EXPECT_EQ(r.program().windows.current_window, 2);
  EXPECT_EQ(dos_current_path(*r.machine), "C:\\OTHER");
}

TEST(LoadNewPath, F5ShowsAnotherDriveInTheLeftWindow) {
  HostTree tree, d_tree;
  make_tree(tree);
  make_file(d_tree, "data/d.txt", 1);
  auto machine = machine_with_drives({{'C', &tree}, {'D', &d_tree}}, tree.root / "work");
  ASSERT_EQ(run_keys(*machine, key_script({kF5, "d:data\r", 'Q'})), 0);
  const Snapshot& screen = last_screen(*machine);
  EXPECT_TRUE(shows(screen, 1, 16, "D:\\DATA", 0x70));
  EXPECT_EQ(listed_names(screen, 1), ". .. D.TXT");
  EXPECT_EQ(window_record(machine->program, 1).drive, 'D');
  EXPECT_EQ(machine->program.windows.current_window, 1);
  EXPECT_EQ(dos_current_path(*machine), "D:\\DATA");
}

TEST(LoadNewPath, AnEmptyDriveRootKeepsTheWindow) {
  HostTree tree, empty;
  make_tree(tree);
  auto machine = machine_with_drives({{'C', &tree}, {'D', &empty}}, tree.root / "work");
  ASSERT_EQ(run_keys(*machine, key_script({kF5, "d:\r", 'x', 'Q'})), 0);
  EXPECT_GT(find_screen(*machine, 24, "Empty directory  Press any key to continue  "), 0);
  EXPECT_EQ(listed_names(last_screen(*machine), 1), ". .. SUB A.TXT B.DOC");
  EXPECT_STREQ(path_text(machine->program.pool, window_record(machine->program, 1).path), "C:\\WORK\\");
  EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
}

TEST(LoadNewPath, ALongPathTakesTwoTitleRowsAndLeaves19EntryRows) {
  Session r;
  const std::string deep = "work/abcdefgh/abcdefgh/abcdefgh/abcdefgh";
  make_directory_at(r.tree, deep);
  for (int i = 1; i <= 25; ++i) make_file(r.tree, deep + "/f" + std::to_string(100 + i), 10);
  run(r, {kF6, "c:\\work\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\r", 'Q'});
  const Snapshot& screen = last_screen(*r.machine);
  EXPECT_EQ(window_record(r.program(), 2).last_row, 18);
  EXPECT_TRUE(shows(screen, 3, 44, ".   "));
  EXPECT_TRUE(shows(screen, 3, 43, "\x10"));
  EXPECT_TRUE(shows(screen, 21, 44, "F117"));
  EXPECT_TRUE(shows(screen, 22, 42, "dir. size:"));
}

// Adds empty files to the start directory C:\WORK until, after start-up with a
// pool of `pool_bytes`, the pool's largest free block lies in [low, high).
testing::AssertionResult fill_pool(const HostTree& tree, uint32_t pool_bytes, uint32_t low, uint32_t high) {
  int added = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto machine = program_machine(tree, RunSetup{.start = "work"});
    run_keys(*machine, {'Q'}, MemoryOptions{pool_bytes});
    if (machine->console.snapshots.empty()) return testing::AssertionFailure() << "start-up failed";
    uint32_t largest = pool_largest_free(machine->program.pool);
    if (largest >= low && largest < high) return testing::AssertionSuccess();
    if (largest < low) return testing::AssertionFailure() << "largest free block " << largest << " below " << low;
    uint32_t step = (largest - (low + high) / 2) / sizeof(DirEntry) / 2 + 1;
    for (uint32_t k = 0; k < step; ++k, ++added) make_file(tree, "work/p" + std::to_string(10000 + added), 0);
  }
  return testing::AssertionFailure() << "no fill found";
}

// Free bytes of the pool after a run of the keys on the tree.
uint32_t free_after(const HostTree& tree, const std::vector<int>& keys, uint32_t pool_bytes,
                    std::unique_ptr<Machine>* kept = nullptr) {
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  run_keys(*machine, keys, MemoryOptions{pool_bytes});
  uint32_t free = pool_free_total(machine->program.pool);
  if (kept != nullptr) *kept = std::move(machine);
  return free;
}

constexpr char kOutOfMemory[] = "Out of memory.   Press any key to continue  ";

TEST(LoadingOutOfMemory, NoRoomForTheTableGivesThePathBlockBack) {
  HostTree tree;
  make_tree(tree);
  ASSERT_TRUE(fill_pool(tree, 12000, 200, 4000));
  uint32_t before = free_after(tree, {'Q'}, 12000);
  std::unique_ptr<Machine> machine;
  EXPECT_EQ(free_after(tree, key_script({kF5, 'x', 'Q'}), 12000, &machine), before);
  EXPECT_EQ(find_screen(*machine, 24, kOutOfMemory), 1);
  EXPECT_EQ(find_screen(*machine, 24, "New path ? "), -1);
  EXPECT_EQ(window_record(machine->program, 2).entries, 0u);
  EXPECT_TRUE(shows(last_screen(*machine), 1, 16, "C:\\WORK", 0x70));
}

TEST(LoadingOutOfMemory, NoRoomForThePathBlockChangesNothing) {
  HostTree tree;
  make_tree(tree);
  ASSERT_TRUE(fill_pool(tree, 12000, 8, 4 + kPathBlock + 2));
  uint32_t before = free_after(tree, {'Q'}, 12000);
  std::unique_ptr<Machine> machine;
  EXPECT_EQ(free_after(tree, key_script({kF3, 'x', kF6, 'x', 'Q'}), 12000, &machine), before);
  EXPECT_EQ(find_screen(*machine, 24, kOutOfMemory), 1);
  EXPECT_EQ(find_screen(*machine, 24, kOutOfMemory, 2), 3);
  EXPECT_TRUE(same_screen(machine->console.snapshots[0], last_screen(*machine)));
}

TEST(LoadingOutOfMemory, ASubdirectoryTooLargeForThePoolIsNotShown) {
  HostTree tree;
  make_tree(tree);
  for (int i = 0; i < 200; ++i) make_file(tree, "work/sub/s" + std::to_string(1000 + i), 0);
  // Room for the path block and the table, not for the 202 entries.
  ASSERT_TRUE(fill_pool(tree, 16000, 4 + kPathBlock + 2 + 4 + 4 * kTableSlots + 500, 6000));
  uint32_t before = free_after(tree, {'Q'}, 16000);
  std::unique_ptr<Machine> machine;
  EXPECT_EQ(free_after(tree, key_script({kKeyDown, kKeyDown, kF4, 'x', 'x', 'Q'}), 16000, &machine), before);
  int scan = find_screen(*machine, 24, "Out of memory, directory not read.   Press any key to continue  ");
  ASSERT_GT(scan, 0);
  EXPECT_TRUE(shows(machine->console.snapshots[scan + 1], 24, 1, "Empty directory?!  Press any key to continue  "));
  const Snapshot& screen = last_screen(*machine);
  EXPECT_TRUE(shows(screen, 4, 3, "SUB          <DIR>", 0x17));
  EXPECT_EQ(window_record(machine->program, 2).entries, 0u);
  EXPECT_EQ(machine->program.windows.current_window, 1);
  EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
}

// Every DOS call and pool request of F3 to F6 failing in turn: the pool and the
// host descriptors stay sound, no file changes, and the target window shows
// either what it showed or the directory asked for, never another.
TEST(Loading, EveryFailureLeavesThePoolSoundAndTheWindowAsItWasOrLoaded) {
  struct Case {
    KeyCode key;
    const char* typed;
    int target;
    const char* old_path;
    const char* new_path;
  };
  for (const Case& c : {Case{kF3, "", 1, "C:\\WORK\\", "C:\\WORK\\SUB\\"}, Case{kF4, "", 2, "", "C:\\WORK\\SUB\\"},
                        Case{kF5, "c:\\other\r", 1, "C:\\WORK\\", "C:\\OTHER\\"},
                        Case{kF6, "..\\other\r", 2, "", "C:\\OTHER\\"}}) {
    SCOPED_TRACE('F' + std::to_string(c.key - function_key(1) + 1));
    HostTree reference;
    make_tree(reference);
    std::string files = tree_files(reference);
    Sweep sweep;
    sweep.make_tree = make_tree;
    sweep.setup = {.start = "work"};
    sweep.keys_before = key_script({kKeyDown, kKeyDown});  // the cursor on SUB
    sweep.keys = key_script({c.typed});
    KeyCode key = c.key;
    sweep.command = [key](Machine& machine) {
      if (key == kF3 || key == kF4) open_subdirectory(machine.program, key);
      else load_new_path(machine.program, key);
    };
    sweep.check_files = [&](const HostTree& tree, Machine& machine, const SweepRun& run) {
      EXPECT_EQ(tree_files(tree), files);
      Program& program = machine.program;
      DirWindow& window = window_record(program, c.target);
      std::string path = path_text(program.pool, window.path);
      if (path == c.new_path) {
        EXPECT_GT(count_entries(program.pool, window.entries), 0);
        EXPECT_EQ(program.windows.current_window, c.target);
      } else {
        EXPECT_EQ(path, c.old_path);
      }
      if (!run.fired) {
        EXPECT_EQ(path, c.new_path);
      }
    };
    sweep_every_fault(sweep);
  }
}

}  // namespace

namespace {

// The exact DOS budget cannot hold 5,000 entries; a pool that may grow opens
// them, staying consistent, and the budget's figures are those of the data area.
TEST(LoadingLargeDirectories, AGrowingPoolOpensWhatTheDosBudgetRefuses) {
  struct Case {
    MemoryOptions memory;
    bool listed;
  };
  MemoryOptions growing;
  growing.grow_to = 64u << 20;
  int32_t free_paragraphs = -1;
  HostTree tree;
  make_tree(tree);
  for (int i = 0; i < 5000; ++i) make_file(tree, "work/sub/f" + std::to_string(10000 + i), 0);
  for (const Case& c : {Case{MemoryOptions{}, false}, Case{growing, true}}) {
    auto machine = program_machine(tree, RunSetup{.start = "work"});
    ASSERT_EQ(run_keys(*machine, key_script({kKeyDown, kKeyDown, kF4, 'x', 'x', 'Q'}), c.memory), 0);
    bool refused = find_screen(*machine, 24, "Out of memory, directory not read. ") >= 0;
    EXPECT_EQ(refused, !c.listed) << c.listed;
    Program& program = machine->program;
    if (free_paragraphs < 0) free_paragraphs = program.startup.free_paragraphs;
    EXPECT_EQ(program.startup.free_paragraphs, free_paragraphs);  // growth changes no DOS figure
    if (c.listed) {
      EXPECT_EQ(count_entries(program.pool, window_record(program, 2).entries), 5003);  // ".", "..", INNER.TXT and the 5,000
      EXPECT_GT(program.pool.size, 55768u);
      std::vector<PoolRef> used;
      EXPECT_TRUE(pool_walk(program.pool, used));
    } else {
      EXPECT_EQ(program.pool.size, 55768u);
    }
  }
}

}  // namespace

namespace {

// A typed path may name directories by their host names; the window holds
// the DOS form, which is what "Conflicting path" compares.
TEST(LoadNewPath, HostNamesAtThePromptAreHeldInTheirDosForm) {
  Session r;
  make_directory_at(r.tree, "work/My Projects");
  make_directory_at(r.tree, "work/Ab Cd");
  make_directory_at(r.tree, "work/AB CD");
  run(r, {kF6, "\\work\\My Projects\r", kF5, "C:\\WORK\\MY PROJECTS\r", 'x', "\\WORK\\AB CD\r", 'x', kKeyEsc, 'Q'});
  EXPECT_STREQ(path_text(r.program().pool, window_record(r.program(), 2).path), "C:\\WORK\\MYPROJ~1\\");
  EXPECT_GE(find_screen(*r.machine, 1, "C:\\WORK\\MYPROJ~1"), 0);
  int conflict = find_screen(*r.machine, 24, "Conflicting path");
  ASSERT_GE(conflict, 0);
  EXPECT_GT(find_screen(*r.machine, 24, "Invalid path", conflict), conflict);  // two host names fold to AB CD
  EXPECT_STREQ(path_text(r.program().pool, window_record(r.program(), 1).path), "C:\\WORK\\");
}

}  // namespace

namespace {

// Characters beyond ASCII typed at the path prompt are the code page's: an
// accented alias reaches its directory, and so does a host name with accents,
// typed in either case.
TEST(LoadNewPath, AccentedAliasesAndHostNamesCanBeTyped) {
  Session r;
  make_directory_at(r.tree, "work/\xC3\xBCn\xC3\xAF" "c\xE2\x82\xAC" "d stuff");  // ünïc€d stuff
  make_directory_at(r.tree, "work/Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");       // Crème brûlée
  run(r, {kF6, "C:\\WORK\\\x9AN\x8B" "C_D~1\r", kF5, "\\work\\cr\x8Ame BR\x96L\x82" "e\r", 'Q'});
  EXPECT_STREQ(path_text(r.program().pool, window_record(r.program(), 2).path), "C:\\WORK\\\x9AN\x8B" "C_D~1\\");
  EXPECT_STREQ(path_text(r.program().pool, window_record(r.program(), 1).path), "C:\\WORK\\CR\x8AMEB~1\\");
  EXPECT_EQ(find_screen(*r.machine, 24, "Invalid path"), -1);
}

}  // namespace
