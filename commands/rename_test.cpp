#include "commands/rename.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

// C:\OTHER with one file and C:\WORK, which lists . .. AB LONGRE~1.TXT B.TXT
// README (made in the order of their host names, so that DOS lists them in that order).
void make_tree(const HostTree& tree) {
  make_directory_at(tree, "other");
  make_file(tree, "other/x.txt", 1);
  make_file(tree, "work/Long Report.txt", 20);
  make_directory_at(tree, "work/ab");
  make_file(tree, "work/b.txt", 3000);
  make_file(tree, "work/readme", 10);
}

// Drive A over an empty tree, C over the main one, H over a third; the program
// starts in C:\WORK.
struct Drives {
  HostTree a_tree, c_tree, h_tree;
  std::unique_ptr<Machine> machine;

  Drives() { make_tree(c_tree); }

  // Runs the keys from the first screen; four Downs bring the cursor to B.TXT.
  void run(std::initializer_list<ScriptItem> keys) {
    machine = machine_with_drives({{'A', &a_tree}, {'C', &c_tree}, {'H', &h_tree}}, c_tree.root / "work");
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(run_keys(*machine, key_script(keys)), 0);
  }
  fs::path work(const char* name) const { return c_tree.root / "work" / name; }
};

constexpr int kDown = kKeyDown;
constexpr char kRefused[] = "File already exists or invalid path  Press any key to continue  ";

TEST(RenameEntry, InPlaceGivesTheUpperCaseNameAndReadsTheWindowAgain) {
  Drives d;
  d.run({kDown, kDown, kDown, kDown, 'r', "new.txt\r", 'Q'});
  int prompt = find_screen(*d.machine, 24, "Enter new name for C:\\WORK\\B.TXT - new.txt");
  EXPECT_GT(prompt, 0);
  EXPECT_TRUE(fs::exists(d.work("NEW.TXT")));
  EXPECT_EQ(fs::file_size(d.work("NEW.TXT")), 3000u);
  EXPECT_FALSE(fs::exists(d.work("b.txt")));
  std::string names = listed_names(last_screen(*d.machine), 1);
  EXPECT_NE(names.find("NEW.TXT"), std::string::npos) << names;
  EXPECT_EQ(names.find("B.TXT"), std::string::npos) << names;
  EXPECT_EQ(window_record(d.machine->program, 1).cursor_index, 1);
  EXPECT_EQ(dos_current_drive(d.machine->program.dos), 2);
}

// A refused name on another drive leaves C the default drive: after it a bare
// name, a relative directory for F10 and a relative path for F6 all mean the
// window's directory.
TEST(RenameEntry, AfterARefusalRelativeNamesMeanTheWindowsDirectory) {
  Drives d;
  d.run({kDown, kDown, kDown, kDown, 'R', "a:b.txt\r", 'x', 'R', "new.txt\r", 'R', "a:\\x.txt\r", 'x',
         function_key(10), "made\r", 'R', "h:x.txt\r", 'x', function_key(6), "ab\r", 'Q'});
  EXPECT_EQ(fs::file_size(d.work("NEW.TXT")), 3000u);
  EXPECT_TRUE(fs::is_directory(d.work("MADE")));
  EXPECT_TRUE(fs::is_empty(d.a_tree.root));
  EXPECT_EQ(path_text(d.machine->program.pool, window_record(d.machine->program, 2).path), std::string("C:\\WORK\\AB\\"));
}

TEST(RenameEntry, MarksOfTheWindowAreCleared) {
  Drives d;
  d.run({'Q'});
  Program& program = d.machine->program;
  DirWindow& window = window_record(program, 1);
  entry_at(program.pool, window.entries, 6).display_attribute = kMarked;  // README
  window.cursor_index = 5;                                           // B.TXT
  push_text(d.machine->console, "c.txt\r");
  rename_entry(program);
  EXPECT_EQ(entry_names(program, window.entries, kMarked), "");
  EXPECT_TRUE(fs::exists(d.work("C.TXT")));
  // The status names the new name as formed, before it is made upper case.
  EXPECT_TRUE(shows(program.video, 24, 1, "Renaming - C:\\WORK\\c.txt "));
}

TEST(RenameEntry, ANameWithoutExtensionIsShownWithItsPoint) {
  Drives d;
  d.run({kDown, kDown, kDown, kDown, kDown, 'R', "abc", kKeyEsc, 'Q'});
  EXPECT_GT(find_screen(*d.machine, 24, "Enter new name for C:\\WORK\\README. - abc"), 0);
  EXPECT_TRUE(fs::exists(d.work("readme")));
  EXPECT_EQ(window_record(d.machine->program, 1).cursor_index, 6);
}

TEST(RenameEntry, TheMenuItemRunsIt) {
  Drives d;
  d.run({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyEnter, kKeyEsc, 'Q'});
  EXPECT_GT(find_screen(*d.machine, 24, "Enter new name for C:\\WORK\\.. - "), 0);
}

TEST(RenameEntry, ALongHostNameTakesTheTypedName) {
  Drives d;
  d.run({kDown, kDown, kDown, 'R', "short.txt\r", 'Q'});
  EXPECT_GT(find_screen(*d.machine, 24, "Enter new name for C:\\WORK\\LONGRE~1.TXT - "), 0);
  EXPECT_TRUE(fs::exists(d.work("SHORT.TXT")));
  EXPECT_FALSE(fs::exists(d.work("Long Report.txt")));
}

TEST(RenameEntry, IntoAnotherDirectoryLeavesTheOtherWindowAsItWas) {
  Drives d;
  d.run({function_key(6), "c:\\other\r", kKeyLeft, kDown, kDown, kDown, kDown, 'R', "..\\other\\moved.txt\r", kDown,
         kDown, kDown, 'R', "\\other\\longre~1.txt\r", 'Q'});
  EXPECT_EQ(fs::file_size(d.c_tree.root / "other" / "MOVED.TXT"), 3000u);
  // Under the same 8.3 name the host entry keeps its long name.
  EXPECT_EQ(fs::file_size(d.c_tree.root / "other" / "Long Report.txt"), 20u);
  const Snapshot& screen = last_screen(*d.machine);
  EXPECT_EQ(listed_names(screen, 1), ". .. AB README");
  EXPECT_EQ(listed_names(screen, 2), ". .. X.TXT");
  EXPECT_EQ(dos_current_drive(d.machine->program.dos), 2);
}

TEST(RenameEntry, RefusalsKeepEveryFile) {
  for (const char* typed : {"readme\r", "README.\r", "d:\\b.txt\r", "a:b.txt\r", "h:\\b.txt\r", "\\nowhere\\b.txt\r"}) {
    Drives d;
    d.run({kDown, kDown, kDown, kDown, 'R', typed, 'x', 'Q'});
    EXPECT_GT(find_screen(*d.machine, 24, kRefused), 0) << typed;
    EXPECT_EQ(fs::file_size(d.work("b.txt")), 3000u) << typed;
    EXPECT_EQ(fs::file_size(d.work("readme")), 10u) << typed;
    EXPECT_TRUE(fs::is_empty(d.a_tree.root)) << typed;
    EXPECT_TRUE(fs::is_empty(d.h_tree.root)) << typed;
    EXPECT_EQ(listed_names(last_screen(*d.machine), 1), ". .. AB LONGRE~1.TXT B.TXT README") << typed;
    EXPECT_EQ(window_record(d.machine->program, 1).cursor_index, 5) << typed;
    EXPECT_EQ(dos_current_drive(d.machine->program.dos), 2) << typed;  // C, whatever drive the name names
  }
}

// "." and ".." are named with the point added, which DOS refuses to rename, so
// neither the directory nor its parent can be renamed through them.
TEST(RenameEntry, DotAndDotDotAreRefused) {
  Drives d;
  d.run({'R', "zz\r", 'x', kDown, 'R', "yy\r", 'x', 'Q'});
  EXPECT_GT(find_screen(*d.machine, 24, "Enter new name for C:\\WORK\\... - "), 0);
  int first = find_screen(*d.machine, 24, kRefused);
  ASSERT_GT(first, 0);
  EXPECT_GT(find_screen(*d.machine, 24, kRefused, first + 1), first);
  EXPECT_TRUE(fs::is_directory(d.c_tree.root / "work"));
  EXPECT_FALSE(fs::exists(d.c_tree.root / "ZZ"));
  EXPECT_FALSE(fs::exists(d.c_tree.root / "YY"));
  EXPECT_FALSE(fs::exists(d.work("ZZ")));
}

// A name whose third character is a backslash is taken as typed; when it starts
// with a letter but names no drive it is a directory of the default drive.
TEST(RenameEntry, ATwoLetterDirectoryIsNotADrive) {
  Drives d;
  d.run({kDown, kDown, kDown, kDown, 'R', "ab\\b2.txt\r", 'Q'});
  EXPECT_EQ(fs::file_size(d.work("ab") / "B2.TXT"), 3000u);
  EXPECT_TRUE(fs::is_empty(d.a_tree.root));
  EXPECT_EQ(dos_current_drive(d.machine->program.dos), 2);
}

// Every DOS call and pool request of Rename failing in turn, for a name in the
// window's directory and one in another, also where the other lies on another
// host file system (so that the rename copies, and each of its steps fails in
// turn): the pool and the host descriptors stay sound, and the files are
// either as they were (after the refusal) or renamed.
TEST(RenameEntry, EveryFailureLeavesThePoolAndTheFilesSound) {
  struct Case {
    const char* typed;
    const char* renamed;  // where B.TXT goes
    bool split;           // the two directories as on two host file systems
  };
  for (const Case& c : {Case{"new.txt\r", "work/NEW.TXT", false}, Case{"..\\other\\moved.txt\r", "other/MOVED.TXT", false},
                        Case{"..\\other\\moved.txt\r", "other/MOVED.TXT", true}}) {
    SCOPED_TRACE(std::string(c.typed) + (c.split ? " across file systems" : ""));
    HostTree reference;
    make_tree(reference);
    std::string before = tree_files(reference);
    fs::rename(reference.root / "work" / "b.txt", reference.root / c.renamed);
    std::string renamed = tree_files(reference);
    Sweep sweep;
    sweep.make_tree = make_tree;
    sweep.setup = {.start = "work"};
    sweep.keys_before = key_script({kDown, kDown, kDown, kDown});
    sweep.keys = key_script({c.typed});
    sweep.command = [&c](Machine& machine) {
      machine.program.dos.faults.split_file_systems = c.split;
      rename_entry(machine.program);
    };
    sweep.check_files = [&](const HostTree& tree, Machine& machine, const SweepRun&) {
      bool refused = find_screen(machine, 24, kRefused) >= 0;
      EXPECT_EQ(tree_files(tree), refused ? before : renamed);
    };
    sweep_every_fault(sweep);
  }
}

}  // namespace
