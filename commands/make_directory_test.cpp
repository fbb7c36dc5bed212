#include "commands/make_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace {

constexpr int kF10 = function_key(10);

// C:\OTHER and C:\WORK (the start) with two files each, made in name order
// so that DOS lists them in that order.
void make_tree(const HostTree& tree) {
  make_directory_at(tree, "other");
  make_file(tree, "other/x.txt", 1);
  make_file(tree, "other/y.doc", 1);
  make_file(tree, "work/a.txt", 3000);
  make_file(tree, "work/b.doc", 100);
}

std::unique_ptr<Machine> run(const HostTree& tree, std::initializer_list<ScriptItem> keys) {
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  EXPECT_EQ(run_keys(*machine, key_script(keys)), 0);
  return machine;
}

// Both windows listed and sorted by extension, each cursor off its first entry,
// the left window current; then the keys.
std::unique_ptr<Machine> run_sorted(const HostTree& tree, std::initializer_list<ScriptItem> keys) {
  std::vector<int> script = key_script(
      {function_key(6), "c:\\other\r", function_key(8), kKeyDown, kKeyLeft, function_key(8), kKeyDown});
  for (int key : key_script(keys)) script.push_back(key);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  EXPECT_EQ(run_keys(*machine, script), 0);
  return machine;
}

TEST(MakeDirectory, ARelativeNameIsMadeAndBothWindowsReadAgain) {
  HostTree tree;
  make_tree(tree);
  auto machine = run_sorted(tree, {kF10, "newdir\r", 'Q'});
  EXPECT_TRUE(std::filesystem::is_directory(tree.root / "work" / "NEWDIR"));
  const Snapshot& screen = last_screen(*machine);
  // Reading order with directories first; the earlier sort and the cursors are gone.
  EXPECT_EQ(listed_names(screen, 1), ". .. NEWDIR A.TXT B.DOC");
  EXPECT_EQ(listed_names(screen, 2), ". .. X.TXT Y.DOC");
  for (int w = 1; w <= 2; ++w) {
    EXPECT_EQ(window_record(machine->program, w).cursor_index, 1) << w;
    EXPECT_EQ(window_record(machine->program, w).cursor_row, 0) << w;
  }
  EXPECT_TRUE(shows(screen, 2, 2, "\x10"));
  EXPECT_TRUE(shows(screen, 2, 43, "\x10"));
  EXPECT_EQ(machine->program.windows.current_window, 1);
  EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
}

TEST(MakeDirectory, MarksInBothWindowsAreCleared) {
  HostTree tree;
  make_tree(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  ASSERT_EQ(run_keys(*machine, key_script({function_key(6), "c:\\other\r", kKeyLeft, 'Q'})), 0);
  Program& program = machine->program;
  for (int w = 1; w <= 2; ++w) entry_at(program.pool, window_record(program, w).entries, 3).display_attribute = kMarked;
  push_text(machine->console, "made\r");
  make_directory(program);
  for (int w = 1; w <= 2; ++w) EXPECT_EQ(entry_names(program, window_record(program, w).entries, kMarked), "") << w;
  EXPECT_EQ(entry_names(program, window_record(program, 1).entries), ". .. MADE A.TXT B.DOC");
}

TEST(MakeDirectory, AFullPathOnTheOtherWindowsDirectory) {
  HostTree tree;
  make_tree(tree);
  auto machine = run(tree, {function_key(6), "c:\\other\r", kF10, "c:\\work\\made\r", 'Q'});
  EXPECT_TRUE(std::filesystem::is_directory(tree.root / "work" / "MADE"));
  EXPECT_EQ(listed_names(last_screen(*machine), 1), ". .. MADE A.TXT B.DOC");
  // The right window stays current and DOS follows it.
  EXPECT_EQ(machine->program.windows.current_window, 2);
  EXPECT_EQ(dos_current_path(*machine), "C:\\OTHER");
}

TEST(MakeDirectory, RefusalsReadNothingAgain) {
  struct Case {
    const char* typed;
    const char* message;
  };
  for (const Case& c : {Case{"other\r", "Directory already exists"}, Case{"..\\other\r", "Directory already exists"},
                        Case{"missing\\deeper\r", "Directory already exists"}, Case{"q:\\new\r", "Invalid Drive "},
                        Case{"@:new\r", "Invalid Drive "}}) {
    HostTree tree;
    make_tree(tree);
    make_directory_at(tree, "work/other");
    auto machine = run_sorted(tree, {kF10, c.typed, 'x', 'Q'});
    EXPECT_GT(find_screen(*machine, 24, std::string(c.message) + "  Press any key to continue  "), 0) << c.typed;
    const Snapshot& screen = last_screen(*machine);
    EXPECT_EQ(listed_names(screen, 1), ". .. OTHER B.DOC A.TXT") << c.typed;
    EXPECT_EQ(listed_names(screen, 2), ". .. Y.DOC X.TXT") << c.typed;
    EXPECT_EQ(window_record(machine->program, 1).cursor_index, 2) << c.typed;
    EXPECT_FALSE(std::filesystem::exists(tree.root / "work" / "MISSING")) << c.typed;
  }
}

TEST(MakeDirectory, EscChangesNothing) {
  HostTree tree;
  make_tree(tree);
  auto machine = run(tree, {kKeyDown, kF10, "half", kKeyEsc, 'Q'});
  EXPECT_FALSE(std::filesystem::exists(tree.root / "work" / "HALF"));
  EXPECT_EQ(window_record(machine->program, 1).cursor_index, 2);
}

TEST(MakeDirectory, OnAnotherDriveWhileTheWindowsShowC) {
  HostTree c_tree, a_tree;
  make_tree(c_tree);
  auto machine = machine_with_drives({{'A', &a_tree}, {'C', &c_tree}}, c_tree.root / "work");
  ASSERT_EQ(run_keys(*machine, key_script({function_key(8), kF10, "a:floppy\r", 'Q'})), 0);
  EXPECT_TRUE(std::filesystem::is_directory(a_tree.root / "FLOPPY"));
  EXPECT_EQ(listed_names(last_screen(*machine), 1), ". .. A.TXT B.DOC");
}

// Every DOS call and pool request of F10 failing in turn: the pool and the host
// descriptors stay sound, and the only change to the files is the new directory,
// made exactly when no refusal was reported.
TEST(MakeDirectory, EveryFailureLeavesThePoolAndTheFilesSound) {
  HostTree reference;
  make_tree(reference);
  std::string before = tree_files(reference);
  make_directory_at(reference, "work/NEWDIR");
  std::string made = tree_files(reference);
  Sweep sweep;
  sweep.make_tree = make_tree;
  sweep.setup = {.start = "work"};
  sweep.keys_before = key_script({function_key(6), "c:\\other\r", kKeyLeft});
  sweep.keys = key_script({"newdir\r"});
  sweep.command = [](Machine& machine) { make_directory(machine.program); };
  sweep.check_files = [&](const HostTree& tree, Machine& machine, const SweepRun&) {
    bool refused = find_screen(machine, 24, "Directory already exists") >= 0 ||
                   find_screen(machine, 24, "Invalid Drive ") >= 0;
    EXPECT_EQ(tree_files(tree), refused ? before : made);
  };
  sweep_every_fault(sweep);
}

}  // namespace
