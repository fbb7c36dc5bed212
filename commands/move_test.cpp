#include "commands/move.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/copy_engine.h"
#include "core/keyboard.h"
#include "testing/harness.h"
#include "windows/loading.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF6 = function_key(6), kF9 = function_key(9), kDown = kKeyDown;

using Names = std::vector<std::string>;

// C:\WORK lists . .. SUB A.TXT ANNUAL~1.DOC B.TXT C.TXT (entries 1 to 7; the
// DOC is "Annual Report 2026.docx" on the host), C:\ARCHIVE holds B.TXT ("old
// b") and OLD.TXT, D:\SAVE holds X.TXT, and both drives have an ARCHIVE. The
// program starts in C:\WORK with the right window on the notice.
struct MoveRun {
  HostTree c_tree, d_tree;
  std::unique_ptr<Machine> machine;
  bool readonly = false;
  bool keep_progress = false;  ///< keep the screens offered during work (HeadlessConsole)

  MoveRun() {
    make_directory_at(c_tree, "WORK/SUB");
    write_file(c_tree, "WORK/A.TXT", "a");
    write_file(c_tree, "WORK/Annual Report 2026.docx", "report");
    write_file(c_tree, "WORK/B.TXT", "new b");
    write_file(c_tree, "WORK/C.TXT", "c");
    write_file(c_tree, "ARCHIVE/B.TXT", "old b");
    write_file(c_tree, "ARCHIVE/OLD.TXT", "old");
    write_file(d_tree, "SAVE/X.TXT", "x");
    make_directory_at(d_tree, "ARCHIVE");
  }
  // Runs the program from the first screen in `start` (C:\WORK unless told): the keys, then Q.
  void run(std::vector<int> keys, fs::path start = {}, std::vector<DriveMount> more = {}) {
    keys.push_back('Q');
    DriveMount c = tree_mount('C', c_tree);
    c.readonly = readonly;
    more.insert(more.begin(), {c, tree_mount('D', d_tree)});
    machine = machine_with_mounts(more, start.empty() ? c_tree.root / "WORK" : start);
    ASSERT_NE(machine, nullptr);
    machine->console.keep_progress_screens = keep_progress;
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  // After run: Move run by hand with `keys` queued, the DOS default drive set to
  // `drive` (0 for A) first, as no key of the main loop leaves it.
  void move_with(const std::string& keys, uint8_t drive) {
    dos_select_drive(program().dos, drive);
    push_text(machine->console, keys);
    move_command(program());
  }
  Program& program() { return machine->program; }
  std::string listed(int w) { return entry_names(program(), window_record(program(), w).entries); }
  std::string marked(int w) { return entry_names(program(), window_record(program(), w).entries, kMarked); }
  Names work() const { return host_names_in(c_tree.root / "WORK"); }
  Names archive() const { return host_names_in(c_tree.root / "ARCHIVE"); }
  bool showed(const std::string& text) const { return find_screen(*machine, 24, text) >= 0; }
  // Whether any screen asked a Move question.
  bool asked_to_move() const {
    for (const Snapshot& screen : machine->console.snapshots)
      if (shows(screen, 24, 1, "Move ")) return true;
    return false;
  }
};

// The right window shows C:\ARCHIVE\, the left one is current again.
std::vector<int> with_archive(std::vector<int> then) {
  std::vector<int> keys = key_script({kF6, "c:\\archive\r", kKeyLeft});
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Marks A.TXT, ANNUAL~1.DOC and C.TXT; the cursor ends on C.TXT.
const std::vector<int> kMarkThree = {kDown, kDown, kDown, kF9, kF9, kDown, kF9};

const Names kWorkAsMade = {"A.TXT", "Annual Report 2026.docx", "B.TXT", "C.TXT", "SUB"};

}  // namespace

// Each scope asks its question and renames its files into the other window's
// directory, long host names kept; afterwards both windows are read again: the
// source lists what is left, neither shows a mark, both cursors on entry 1.
TEST(MoveCommand, EachScopeMovesItsFilesAndBothWindowsAreReadAgain) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* question;
    Names work, archive;
    const char* left, *right;
  } cases[] = {
      {"marked", {'m', 'm', 'y'}, "Move marked files in C:\\WORK\\ to C:\\ARCHIVE\\ ? ", {"B.TXT", "SUB"},
       {"A.TXT", "Annual Report 2026.docx", "B.TXT", "C.TXT", "OLD.TXT"}, ". .. SUB B.TXT",
       ". .. A.TXT ANNUAL~1.DOC B.TXT C.TXT OLD.TXT"},
      {"current", {kKeyUp, kKeyUp, 'M', 'c', 'Y'}, "Move C:\\WORK\\ANNUAL~1.DOC to C:\\ARCHIVE\\ ? ",
       {"A.TXT", "B.TXT", "C.TXT", "SUB"}, {"Annual Report 2026.docx", "B.TXT", "OLD.TXT"}, ". .. SUB A.TXT B.TXT C.TXT",
       ". .. ANNUAL~1.DOC B.TXT OLD.TXT"},
      {"declined, then typed", key_script({'m', 'm', 'n', "\\archive\r"}), "Move marked files in C:\\WORK\\ to C:\\ARCHIVE\\ ? ",
       {"B.TXT", "SUB"}, {"A.TXT", "Annual Report 2026.docx", "B.TXT", "C.TXT", "OLD.TXT"}, ". .. SUB B.TXT",
       ". .. A.TXT ANNUAL~1.DOC B.TXT C.TXT OLD.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveRun r;
    std::vector<int> keys = kMarkThree;
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    r.run(with_archive(keys));
    EXPECT_TRUE(r.showed(c.question));
    EXPECT_EQ(r.work(), c.work);
    EXPECT_EQ(r.archive(), c.archive);
    EXPECT_EQ(file_bytes(r.c_tree.root / "ARCHIVE/B.TXT"), "old b");
    EXPECT_EQ(r.listed(1), c.left);
    EXPECT_EQ(sorted_names(r.listed(2)), sorted_names(c.right));
    EXPECT_EQ(r.marked(1) + r.marked(2), "");
    EXPECT_EQ(listed_names(last_screen(*r.machine), 1), c.left);
    EXPECT_EQ(sorted_names(listed_names(last_screen(*r.machine), 2)), sorted_names(c.right));
    EXPECT_EQ(window_record(r.program(), 1).cursor_index, 1);
    EXPECT_EQ(window_record(r.program(), 2).cursor_index, 1);
  }
  MoveRun r;
  r.keep_progress = true;
  r.run(with_archive({kDown, kDown, kDown, kF9, 'm', 'm', 'y'}));
  bool named = false;
  for (const Snapshot& screen : r.machine->console.progress_screens) named |= shows(screen, 24, 1, "Moving A.TXT ");
  EXPECT_TRUE(named);
  EXPECT_EQ(file_bytes(r.c_tree.root / "ARCHIVE/A.TXT"), "a");
}

// A refused rename shows the new full name and " already exists ", and leaves
// both files as they were. For a set the user is asked whether to go on; Y
// moves the rest, any other key stops, and both windows are still read again.
// Current entry shows the message and nothing more. A read-only drive refuses every file.
TEST(MoveCommand, ARefusedRenameLeavesBothFilesAndAsksWhetherToGoOn) {
  const std::vector<int> mark_a_b_c = {kDown, kDown, kDown, kF9, kDown, kF9, kF9};
  struct Case {
    const char* what;
    std::vector<int> keys;
    bool readonly;
    Names work;
    const char* left;
    int continue_questions;
  } cases[] = {
      {"stopped", {'m', 'm', 'y', ' ', 'n'}, false, {"Annual Report 2026.docx", "B.TXT", "C.TXT", "SUB"},
       ". .. SUB ANNUAL~1.DOC B.TXT C.TXT", 1},
      {"gone on", {'m', 'm', 'y', ' ', 'Y'}, false, {"Annual Report 2026.docx", "B.TXT", "SUB"}, ". .. SUB ANNUAL~1.DOC B.TXT", 1},
      {"current entry", {kKeyUp, 'm', 'c', 'y', ' '}, false, kWorkAsMade, ". .. SUB A.TXT ANNUAL~1.DOC B.TXT C.TXT", 0},
      {"all on a read-only drive", {'m', 'a', 'y', ' ', 'y', ' ', 'y', ' ', 'y', ' ', 'y'}, true, kWorkAsMade,
       ". .. SUB A.TXT ANNUAL~1.DOC B.TXT C.TXT", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveRun r;
    r.readonly = c.readonly;
    std::vector<int> keys = mark_a_b_c;
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    r.run(with_archive(keys));
    EXPECT_TRUE(r.showed(waiting("C:\\ARCHIVE\\B.TXT already exists ")));
    int asked = 0;
    for (int i = find_screen(*r.machine, 24, "Continue with the next file? "); i >= 0;
         i = find_screen(*r.machine, 24, "Continue with the next file? ", i + 1))
      ++asked;
    EXPECT_EQ(asked, c.continue_questions);
    EXPECT_EQ(r.work(), c.work);
    EXPECT_EQ(file_bytes(r.c_tree.root / "WORK/B.TXT"), "new b");
    EXPECT_EQ(file_bytes(r.c_tree.root / "ARCHIVE/B.TXT"), "old b");
    EXPECT_EQ(r.marked(1), "");
    EXPECT_EQ(r.listed(1), c.left);
    EXPECT_EQ(listed_names(last_screen(*r.machine), 1), c.left);
  }
}

// The same-drive test, before any rename and before the drive is selected:
// the other window's directory or a typed path on another drive ends the
// command with its message; nothing is moved or read again (the marks stay).
TEST(MoveCommand, AnotherDriveIsRefusedBeforeAnyRename) {
  for (const std::string keys : {"my ", "mnd:\\save\r "}) {
    SCOPED_TRACE(keys);
    MoveRun r;
    std::vector<int> script = key_script({kF6, "d:\\save\r", kKeyLeft});
    script.insert(script.end(), kMarkThree.begin(), kMarkThree.end());
    r.run(script);
    DosServices& dos = r.program().dos;
    uint32_t renames = dos_calls(dos, DosCall::rename);
    r.move_with(keys, 3);
    uint32_t selects = dos_calls(dos, DosCall::select_drive);
    EXPECT_TRUE(r.showed(waiting("Destination path must be on the same drive")));
    EXPECT_EQ(dos_calls(dos, DosCall::rename), renames);
    EXPECT_EQ(dos_calls(dos, DosCall::select_drive), selects);
    EXPECT_EQ(dos_current_drive(dos), 3);
    EXPECT_EQ(r.work(), kWorkAsMade);
    EXPECT_EQ(r.marked(1), "A.TXT ANNUAL~1.DOC C.TXT");
  }
}

// With no directory in the other window the destination is asked for at once;
// a typed path without a drive is taken on the source's drive, whatever drive
// DOS has selected: \ARCHIVE is C:\ARCHIVE, an empty line C: alone (here the
// source directory itself, refused and asked again). The source drive is
// selected afterwards.
TEST(MoveCommand, ATypedPathTakesTheSourceDrive) {
  struct Case {
    const char* what;
    std::string keys;
    Names archive;
    bool conflict;
  } cases[] = {
      {"\\archive", "c\\archive\r", {"A.TXT", "B.TXT", "OLD.TXT"}, false},
      {"an empty line", "c\rx\x1b", {"B.TXT", "OLD.TXT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveRun r;
    r.run({kDown, kDown, kDown});
    r.move_with(c.keys, 3);
    EXPECT_TRUE(r.showed("Destination path? "));
    EXPECT_FALSE(r.asked_to_move());
    EXPECT_EQ(r.showed(waiting("Conflicting path")), c.conflict);
    EXPECT_FALSE(r.showed("same drive"));
    EXPECT_EQ(r.archive(), c.archive);
    EXPECT_TRUE(host_names_in(r.d_tree.root / "ARCHIVE").empty());
    EXPECT_EQ(dos_current_drive(r.program().dos), c.conflict ? 3 : 2);
  }
}

// After a Move from D: the drive stays selected, so a path typed later without
// a drive is taken on D:.
TEST(MoveCommand, TheSourceDriveStaysSelected) {
  MoveRun r;
  make_directory_at(r.c_tree, "OTHER");
  make_directory_at(r.d_tree, "OTHER");
  r.run(key_script({kF6, "d:\\archive\r", kKeyLeft, kDown, kDown}), r.d_tree.root / "SAVE");
  r.move_with("cy", 2);
  EXPECT_EQ(host_names_in(r.d_tree.root / "ARCHIVE"), Names{"X.TXT"});
  EXPECT_EQ(dos_current_drive(r.program().dos), 3);
  push_text(r.machine->console, "\\other\r");
  load_new_path(r.program(), kF6);
  EXPECT_STREQ(path_text(r.program().pool, window_record(r.program(), 2).path), "D:\\OTHER\\");
}

// All over a window of directories moves nothing, but both windows are read
// again: what another program changed meanwhile shows in both.
TEST(MoveCommand, AllOverOnlyDirectoriesReadsBothWindowsAgain) {
  MoveRun r;
  make_directory_at(r.c_tree, "DIRS/ONE");
  r.run(with_archive({}), r.c_tree.root / "DIRS");
  make_directory_at(r.c_tree, "DIRS/TWO");
  write_file(r.c_tree, "ARCHIVE/NEW.TXT", "new");
  r.move_with("ay", 2);
  EXPECT_TRUE(r.showed("Move ALL files in C:\\DIRS\\ to C:\\ARCHIVE\\ ? "));
  EXPECT_EQ(r.listed(1), ". .. ONE TWO");
  EXPECT_EQ(sorted_names(r.listed(2)), sorted_names(". .. B.TXT OLD.TXT NEW.TXT"));
  EXPECT_EQ(row_text(r.program().video, 24), std::string(80, ' '));  // the blank status of each directory passed
  EXPECT_EQ(r.archive(), (Names{"B.TXT", "NEW.TXT", "OLD.TXT"}));
}

// Current entry on a directory or ".." is refused; on an empty window it does
// nothing at all: no question, nothing read again.
TEST(MoveCommand, TheCurrentEntryMustBeAFile) {
  for (int at : {2, 3}) {
    MoveRun r;
    r.run(with_archive(at_entry(at, {'m', 'c', ' '})));
    EXPECT_TRUE(r.showed(waiting("Cannot move a directory"))) << at;
    EXPECT_FALSE(r.asked_to_move()) << at;
    EXPECT_EQ(r.work(), kWorkAsMade);
  }
  MoveRun r;
  HostTree lone;
  write_file(lone, "X.TXT", "x");
  r.run(key_script({kF6, "c:\\archive\r", kKeyLeft}), lone.root, {tree_mount('E', lone)});
  fs::remove(lone.root / "X.TXT");
  reread_window(r.program());
  size_t screens = r.machine->console.snapshots.size();
  uint32_t reads = dos_calls(r.program().dos, DosCall::find_first);
  r.move_with("cy", 4);
  EXPECT_EQ(r.machine->console.snapshots.size(), screens + 1);  // the scope choice, and nothing after it
  EXPECT_EQ(dos_calls(r.program().dos, DosCall::find_first), reads);
}

TEST(MoveCommand, TheMenuItemRunsIt) {
  MoveRun r;
  r.run(with_archive({kDown, kDown, kDown, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyEnter, 'c', 'y'}));
  EXPECT_TRUE(r.showed("Move C:\\WORK\\A.TXT to C:\\ARCHIVE\\ ? "));
  EXPECT_EQ(r.archive(), (Names{"A.TXT", "B.TXT", "OLD.TXT"}));
}

// Where the two directories lie on two host file systems the rename copies: a
// file of 8 MiB or more shows its name and percentage as a copy does, also as
// the current entry, which otherwise has no status text.
TEST(MoveCommand, AMoveThatCopiesShowsItsProgress) {
  for (uint64_t size : {kProgressBytes, uint64_t{1000}}) {
    SCOPED_TRACE(size);
    MoveRun r;
    write_file(r.c_tree, "WORK/ZIP.ISO", byte_pattern(size, 9));
    r.keep_progress = true;
    r.run(with_archive(at_entry(8, {})));
    r.program().dos.faults.split_file_systems = true;
    r.move_with("cy", 2);
    EXPECT_EQ(file_bytes(r.c_tree.root / "ARCHIVE/ZIP.ISO"), byte_pattern(size, 9));
    EXPECT_FALSE(fs::exists(r.c_tree.root / "WORK/ZIP.ISO"));
    std::vector<std::string> statuses;
    for (const Snapshot& screen : r.machine->console.progress_screens)
      if (shows(screen, 24, 1, "Moving ")) statuses.push_back(row_text(screen, 24, 1, 19));
    if (size < kProgressBytes) {
      EXPECT_EQ(statuses, std::vector<std::string>{});
      continue;
    }
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), "Moving ZIP.ISO   0%");
    EXPECT_EQ(statuses.back(), "Moving ZIP.ISO 100%");
  }
}

// A tmpfs mounted on C:\FAST, where this host lets one be mounted: the marked
// files arrive whole under their long host names, and the other window lists them.
TEST(MoveCommand, IntoAnotherFileSystemOfTheDrive) {
  MoveRun r;
  make_directory_at(r.c_tree, "FAST");
  if (!mount_small_tmpfs(r.c_tree.root / "FAST", "1m")) GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    fs::path dir;
    ~Unmount() { unmount_host_directory(dir); }
  } unmount{r.c_tree.root / "FAST"};
  std::vector<int> keys = key_script({kF6, "c:\\fast\r", kKeyLeft});
  keys.insert(keys.end(), kMarkThree.begin(), kMarkThree.end());
  keys.insert(keys.end(), {'m', 'm', 'y'});
  r.run(keys);
  EXPECT_EQ(host_names_in(r.c_tree.root / "FAST"), (Names{"A.TXT", "Annual Report 2026.docx", "C.TXT"}));
  EXPECT_EQ(file_bytes(r.c_tree.root / "FAST/Annual Report 2026.docx"), "report");
  EXPECT_EQ(r.work(), (Names{"B.TXT", "SUB"}));
  EXPECT_EQ(sorted_names(r.listed(2)), sorted_names(". .. A.TXT ANNUAL~1.DOC C.TXT"));
}
