#include "commands/delete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF9 = function_key(9), kDown = kKeyDown;
constexpr char kWorkListing[] = ". .. EMPTY SUB A.TXT B.TXT C.TXT LOCKED.TXT README";
constexpr char kOnDisk[] = "a.txt b.txt c.txt empty locked.txt readme sub";

// C:\WORK lists . .. EMPTY SUB A.TXT B.TXT C.TXT LOCKED.TXT README, entries 1 to 9
// on rows 2 to 10 (made in the order of their host names, so that DOS lists
// them in that order). A.TXT, B.TXT and LOCKED.TXT take 2K each in 2,048-byte
// clusters, C.TXT 4K, README (no extension) 2K; LOCKED.TXT is read-only, SUB
// holds IN.TXT.
void make_work(const HostTree& tree) {
  make_directory_at(tree, "work/empty");
  make_file(tree, "work/sub/in.txt", 10);
  make_file(tree, "work/a.txt", 1000);
  make_file(tree, "work/b.txt", 2000);
  make_file(tree, "work/c.txt", 3000);
  make_file(tree, "work/locked.txt", 100);
  make_file(tree, "work/readme", 10);
  fs::permissions(tree.root / "work/locked.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

struct Work {
  HostTree tree;
  std::unique_ptr<Machine> machine;

  Work() { make_work(tree); }

  // Runs the program from the first screen in C:\WORK: the keys, then Q.
  void run(std::vector<int> keys, RunSetup setup = {.start = "work"}) {
    keys.push_back('Q');
    machine = program_machine(tree, setup);
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  Program& program() { return machine->program; }
  DirWindow& window() { return window_record(program(), 1); }
  std::string listed() { return entry_names(program(), window().entries); }
  std::string marked() { return entry_names(program(), window().entries, kMarked); }
  // The host names in C:\WORK, sorted, joined by blanks.
  std::string on_disk() {
    std::string names;
    for (const std::string& name : host_names_in(tree.root / "work")) names += (names.empty() ? "" : " ") + name;
    return names;
  }
  bool showed(const std::string& text) { return find_screen(*machine, 24, text) >= 0; }
};

}  // namespace

// Marked entries and All: one question for the set, the list changed in place
// (the same index looked at again after each deletion), failures reported by
// name and left listed and marked, the window redrawn from its first entry.
TEST(DeleteCommand, MarkedAndAllDeleteTheSetAfterOneQuestion) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* question;
    const char* listed;
    const char* marked;
    const char* on_disk;
    const char* refusal;  // "" for none
  };
  const Case cases[] = {
      {"three adjacent marked files", at_entry(5, {kF9, kF9, kF9, 'D', 'M', 'Y'}),
       "Delete   3 marked items from C:\\WORK\\ ? ", ". .. EMPTY SUB LOCKED.TXT README", "", "empty locked.txt readme sub", ""},
      {"a protected marked file", at_entry(6, {kF9, kF9, kF9, 'd', kKeyEnter, 'y', 'x'}),
       "Delete   3 marked items from C:\\WORK\\ ? ", ". .. EMPTY SUB A.TXT LOCKED.TXT README", "LOCKED.TXT",
       "a.txt empty locked.txt readme sub", "Can't delete LOCKED.TXT"},
      {"the question declined", at_entry(5, {kF9, 'D', 'M', 'n'}), "Delete   1 marked items from C:\\WORK\\ ? ",
       kWorkListing, "A.TXT", kOnDisk, ""},
      {"All, marks and the protected file among them", at_entry(9, {kF9, 'D', 'A', 'Y', 'x'}),
       "Delete ALL items from C:\\WORK\\ ? ", ". .. EMPTY SUB LOCKED.TXT", "", "empty locked.txt sub", "Can't delete LOCKED.TXT"},
      {"All declined", at_entry(5, {'D', 'a', kKeyEsc}), "Delete ALL items from C:\\WORK\\ ? ", kWorkListing, "", kOnDisk, ""},
      {"the scope abandoned", at_entry(5, {kF9, 'D', kKeyEsc}), "", kWorkListing, "A.TXT", kOnDisk, ""},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(c.keys);
    EXPECT_TRUE(w.showed(c.question)) << c.what;
    EXPECT_EQ(w.listed(), c.listed) << c.what;
    EXPECT_EQ(w.marked(), c.marked) << c.what;
    EXPECT_EQ(w.on_disk(), c.on_disk) << c.what;
    EXPECT_EQ(listed_names(last_screen(*w.machine), 1), c.listed) << c.what;
    if (c.refusal[0] != '\0') {
      EXPECT_TRUE(w.showed(waiting(c.refusal))) << c.what;
    } else {
      EXPECT_EQ(find_screen(*w.machine, 24, "Can't delete"), -1) << c.what;
    }
  }
}

// After a set was deleted the list is drawn from its first entry with the
// cursor bar there, and the header shows the new directory size and no marked total.
TEST(DeleteCommand, TheHeaderAndTheCursorFollowAMarkedDeletion) {
  Work w;
  w.run(at_entry(5, {kF9, kF9, kF9, 'D', 'M', 'Y'}));
  const std::vector<Snapshot>& screens = w.machine->console.snapshots;
  int question = find_screen(*w.machine, 24, "Delete   3 marked items");
  ASSERT_GT(question, 0);
  EXPECT_TRUE(shows(screens[question], 22, 1, "dir. size:   12K        marked:    8K"));
  const Snapshot& after = last_screen(*w.machine);
  EXPECT_TRUE(shows(after, 22, 1, "dir. size:    4K     disk left:"));
  EXPECT_EQ(w.window().cursor_index, 1);
  EXPECT_EQ(w.window().cursor_row, 0);
  EXPECT_EQ(after.cursor_row, 2);
  EXPECT_TRUE(shows(after, 2, 2, "\x10"));
}

// All over a window of nothing but directories deletes nothing, and the window
// is still drawn again from the top. Without marks a directory under the cursor
// takes Current entry at once, and F9 marks no directory: only a mark in the
// record brings the scope list here.
TEST(DeleteCommand, AllOverOnlyDirectoriesDeletesNothingAndRedrawsFromTheTop) {
  HostTree tree;
  make_directory_at(tree, "dirs/one");
  make_directory_at(tree, "dirs/two");
  auto machine = program_machine(tree, {.start = "dirs"});
  ASSERT_EQ(run_keys(*machine, {kDown, kDown, kDown, 'Q'}), 0);
  Program& program = machine->program;
  DirWindow& window = window_record(program, 1);
  entry_at(program.pool, window.entries, 3).display_attribute = kMarked;
  push_text(machine->console, "AY");
  delete_command(program);
  EXPECT_TRUE(machine->console.keys.empty());  // the scope and the question took their keys
  EXPECT_EQ(row_text(program.video, 24), std::string(80, ' '));  // the blank status of each directory passed
  EXPECT_EQ(host_names_in(tree.root / "dirs"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(entry_names(program, window.entries), ". .. ONE TWO");
  EXPECT_EQ(window.cursor_index, 1);
  EXPECT_EQ(program.video.cursor_row, 2);
  EXPECT_TRUE(shows(program.video, 2, 2, "\x10"));
}

// Current entry: a file after "Delete <full name> ? ", an empty directory after
// the directory question, each taken out of the list with the cursor bar
// staying at its index and row; refusals keep the entry.
TEST(DeleteCommand, CurrentEntryDeletesAFileOrAnEmptyDirectory) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* question;
    const char* listed;
    const char* refusal;  // "" when the entry went
    int cursor_index;
  };
  const Case cases[] = {
      {"a file", at_entry(5, {'D', 'C', 'Y'}), "Delete C:\\WORK\\A.TXT ? ",
       ". .. EMPTY SUB B.TXT C.TXT LOCKED.TXT README", "", 5},
      {"a file declined", at_entry(5, {'D', 'C', 'N'}), "Delete C:\\WORK\\A.TXT ? ", kWorkListing, "", 5},
      {"a protected file", at_entry(8, {'D', 'C', 'Y', 'x'}), "Delete C:\\WORK\\LOCKED.TXT ? ", kWorkListing,
       "Sorry, this one will not go...", 8},
      {"an empty directory, without a scope list", at_entry(3, {'D', 'Y'}), "Delete C:\\WORK\\EMPTY. Directory ? ",
       ". .. SUB A.TXT B.TXT C.TXT LOCKED.TXT README", "", 3},
      {"a directory that holds a file", at_entry(4, {'D', 'Y', 'x'}), "Delete C:\\WORK\\SUB. Directory ? ", kWorkListing,
       "Sorry, this directory must contain files...", 4},
      {"\".\"", {'D', 'Y', 'x'}, "Delete C:\\WORK\\.. Directory ? ", kWorkListing,
       "Sorry, this directory must contain files...", 1},
      {"\"..\"", at_entry(2, {'D', 'Y', 'x'}), "Delete C:\\WORK\\... Directory ? ", kWorkListing,
       "Sorry, this directory must contain files...", 2},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(c.keys);
    EXPECT_TRUE(w.showed(c.question)) << c.what;
    EXPECT_EQ(w.listed(), c.listed) << c.what;
    EXPECT_EQ(listed_names(last_screen(*w.machine), 1), c.listed) << c.what;
    EXPECT_EQ(w.window().cursor_index, c.cursor_index) << c.what;
    EXPECT_EQ(last_screen(*w.machine).cursor_row, 1 + c.cursor_index) << c.what;
    if (c.refusal[0] != '\0') {
      EXPECT_TRUE(w.showed(waiting(c.refusal))) << c.what;
    }
    bool went = std::string(c.listed) != kWorkListing;
    EXPECT_EQ(w.on_disk() == kOnDisk, !went) << c.what << ": " << w.on_disk();
  }
  // Without marks a directory under the cursor takes no scope list.
  Work w;
  w.run(at_entry(3, {'D', kKeyEsc}));
  EXPECT_EQ(find_screen(*w.machine, 24, "Current entry"), -1);
}

// A link to a directory lists as a directory: after the directory question it
// goes as the link, however full its target, which stays whole; Copy and Move
// refuse it as they refuse a directory.
TEST(DeleteCommand, ALinkToADirectoryGoesAndItsTargetStaysWhole) {
  struct Case {
    std::vector<int> keys;  // on LINK, entry 5 (directories come first)
    const char* said;       // "" for the directory question
  };
  for (const Case& c : {Case{{'D', 'Y'}, ""}, Case{{'C', 'C', 'x'}, "Cannot copy a directory"},
                        Case{{'M', 'C', 'x'}, "Cannot move a directory"}}) {
    Work w;
    fs::create_directory_symlink("sub", w.tree.root / "work/link");
    std::string before = tree_files(w.tree);
    w.run(at_entry(5, c.keys));
    if (c.keys[0] == 'D') {
      EXPECT_TRUE(w.showed("Delete C:\\WORK\\LINK. Directory ? "));
      EXPECT_EQ(w.listed(), kWorkListing);
      EXPECT_FALSE(fs::is_symlink(w.tree.root / "work/link"));
      EXPECT_EQ(w.on_disk(), kOnDisk);
      EXPECT_EQ(file_bytes(w.tree.root / "work/sub/in.txt").size(), 10u);
    } else {
      EXPECT_TRUE(w.showed(waiting(c.said))) << c.said;
      EXPECT_EQ(tree_files(w.tree), before) << c.said;
    }
  }
}

// "." and ".." of an empty directory: neither the directory itself nor its
// parent goes, as root too (the DOS layer refuses names of dots itself).
TEST(DeleteCommand, DotAndDotDotOfAnEmptyDirectoryStay) {
  struct Case {
    std::vector<int> keys;
    const char* question;
  };
  for (const Case& c : {Case{{'D', 'Y', 'x'}, "Delete C:\\WORK\\EMPTY\\.. Directory ? "},
                        Case{{kDown, 'D', 'Y', 'x'}, "Delete C:\\WORK\\EMPTY\\... Directory ? "}}) {
    Work w;
    w.run(c.keys, {.start = "work/empty"});
    EXPECT_TRUE(w.showed(c.question)) << c.question;
    EXPECT_TRUE(w.showed(waiting("Sorry, this directory must contain files..."))) << c.question;
    EXPECT_TRUE(fs::is_directory(w.tree.root / "work/empty")) << c.question;
    EXPECT_EQ(w.on_disk(), kOnDisk) << c.question;
    EXPECT_EQ(w.listed(), ". ..") << c.question;
  }
}

// With marks present the scope list comes also on a directory; Current entry
// then asks the directory question, and the marks of the others stay.
TEST(DeleteCommand, MarksBringTheScopeListOnADirectoryToo) {
  Work w;
  w.run(at_entry(5, {kF9, kKeyUp, kKeyUp, kKeyUp, 'D', 'C', 'Y'}));
  EXPECT_TRUE(w.showed("Marked entries              Current entry              All"));
  EXPECT_TRUE(w.showed("Delete C:\\WORK\\EMPTY. Directory ? "));
  EXPECT_EQ(w.listed(), ". .. SUB A.TXT B.TXT C.TXT LOCKED.TXT README");
  EXPECT_EQ(w.marked(), "A.TXT");
  EXPECT_FALSE(fs::exists(w.tree.root / "work/empty"));
}

// The last entry deleted: the cursor bar goes onto the new last entry one row
// up, and every command and cursor key after it works on that entry.
TEST(DeleteCommand, AfterTheLastEntryTheCursorIsOnTheNewLastEntry) {
  Work w;
  w.run(at_entry(9, {'D', 'C', 'Y', kF9, kDown, kKeyEnd, kKeyPgDn, kKeyCtrlEnd, 'R', kKeyEsc, 'V', kKeyEsc, 'E',
                     kKeyEsc, shift_function_key(4), 'C', shift_function_key(5), 'C', shift_function_key(6), 'C',
                     shift_function_key(3), 'C', 'D', 'C', 'N', 'C', 'C', kKeyEsc, 'M', 'C', kKeyEsc}));
  EXPECT_EQ(w.listed(), ". .. EMPTY SUB A.TXT B.TXT C.TXT LOCKED.TXT");
  EXPECT_EQ(w.window().cursor_index, 8);
  EXPECT_EQ(w.window().cursor_row, 7);
  EXPECT_EQ(w.marked(), "LOCKED.TXT");  // F9 on the new last entry
  EXPECT_TRUE(w.showed("Enter new name for C:\\WORK\\LOCKED.TXT - "));
  EXPECT_TRUE(w.showed("Delete C:\\WORK\\LOCKED.TXT ? "));
  // Shift-F4 and F5 left it unhidden and protected, Shift-F6 unprotected it, Shift-F3 hid it.
  EXPECT_EQ(entry_at(w.program().pool, w.window().entries, 8).attribute & (kAttrReadOnly | kAttrHidden), kAttrHidden);
  EXPECT_NE(fs::status(w.tree.root / "work/locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(last_screen(*w.machine).cursor_row, 9);
}

// The last file of a root deleted: the window is empty with its bar on row 0,
// and no command or cursor key after it finds an entry to act on.
TEST(DeleteCommand, AnEmptiedWindowHasNothingForTheCommands) {
  HostTree tree;
  make_file(tree, "only.txt", 10);
  auto machine = program_machine(tree);
  std::vector<int> keys = {'D', 'C', 'Y'};
  const int after[] = {kF9,     'R',     'V',      'E',      shift_function_key(3), shift_function_key(4),
                       shift_function_key(5), shift_function_key(6), 'D', 'M', 'C', kDown, kKeyUp, kKeyEnd,
                       kKeyHome, kKeyPgDn, kKeyPgUp, kKeyCtrlEnd, kKeyCtrlHome, function_key(3)};
  for (int key : after) {
    keys.push_back(key);
    keys.push_back('C');  // the scope, where a list is shown; ignored where not
    keys.push_back(kKeyEsc);
  }
  keys.insert(keys.end(), {'D', 'A', 'Y', 'Q'});
  ASSERT_EQ(run_keys(*machine, keys), 0);
  Program& program = machine->program;
  DirWindow& window = window_record(program, 1);
  EXPECT_EQ(count_entries(program.pool, window.entries), 0);
  EXPECT_EQ(window.cursor_index, 1);
  EXPECT_EQ(window.cursor_row, 0);
  EXPECT_TRUE(host_names_in(tree.root).empty());
  EXPECT_EQ(listed_names(last_screen(*machine), 1), "");
  EXPECT_EQ(find_screen(*machine, 24, "Enter new name"), -1);
  EXPECT_GE(find_screen(*machine, 24, "Delete ALL items from C:\\ ? "), 0);
  EXPECT_EQ(last_screen(*machine).cursor_row, 2);
}

// A read-only drive refuses every deletion with its message and nothing changes.
TEST(DeleteCommand, AReadOnlyDriveRefusesEachFile) {
  struct Case {
    std::vector<int> keys;
    std::vector<const char*> refusals;
    const char* marked;
  };
  const Case cases[] = {
      {at_entry(5, {kF9, kF9, 'D', 'M', 'Y', 'x', 'x'}), {"Can't delete A.TXT", "Can't delete B.TXT"}, "A.TXT B.TXT"},
      {at_entry(5, {'D', 'C', 'Y', 'x'}), {"Sorry, this one will not go..."}, ""},
      {at_entry(3, {'D', 'Y', 'x'}), {"Sorry, this directory must contain files..."}, ""},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(c.keys, {.start = "work", .readonly = true});
    for (const char* refusal : c.refusals) EXPECT_TRUE(w.showed(waiting(refusal))) << refusal;
    EXPECT_EQ(w.listed(), kWorkListing);
    EXPECT_EQ(w.marked(), c.marked);
    EXPECT_EQ(w.on_disk(), kOnDisk);
  }
}

// Every DOS call and pool request failing in turn, for each scope: the pool and
// the descriptors stay sound, and the list agrees with the disk afterwards
// (what is listed exists, what went is no longer listed, marks stay on what stayed).
TEST(DeleteCommand, EveryFailureLeavesTheListAsTheDiskIs) {
  struct Case {
    const char* what;
    std::vector<int> before;
    std::vector<int> keys;
    std::vector<std::string> marks;
  };
  const Case cases[] = {
      {"marked", at_entry(5, {kF9, kF9, kKeyDown, kF9}), {'M', 'Y'}, {"A.TXT", "B.TXT", "LOCKED.TXT"}},
      {"all", {}, {'A', 'Y'}, {}},
      {"a file", at_entry(6, {}), {'C', 'Y'}, {}},
      {"a directory", at_entry(3, {}), {'Y'}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sweep sweep;
    sweep.make_tree = make_work;
    sweep.setup = {.start = "work"};
    sweep.keys_before = c.before;
    sweep.keys = c.keys;
    sweep.command = [](Machine& machine) { delete_command(machine.program); };
    sweep.check_files = [&c](const HostTree& tree, Machine& machine, const SweepRun&) {
      Program& program = machine.program;
      DirWindow& window = window_record(program, 1);
      std::string listed = ' ' + entry_names(program, window.entries) + ' ';
      auto is_listed = [&listed](const std::string& name) { return listed.find(" " + name + " ") != std::string::npos; };
      for (const char* name : {"empty", "sub", "a.txt", "b.txt", "c.txt", "locked.txt", "readme"}) {
        std::string dos = name;
        for (char& ch : dos) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(fs::exists(tree.root / "work" / name), is_listed(dos)) << name;
      }
      EXPECT_TRUE(fs::exists(tree.root / "work/locked.txt"));
      std::string still_marked;
      for (const std::string& name : c.marks)
        if (is_listed(name)) still_marked += (still_marked.empty() ? "" : " ") + name;
      EXPECT_EQ(entry_names(program, window.entries, kMarked), still_marked);
      EXPECT_LE(window.cursor_index, std::max(1, count_entries(program.pool, window.entries)));
    };
    sweep_every_fault(sweep);
  }
}
