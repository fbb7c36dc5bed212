#include <filesystem>

#include "core/main_loop.h"
#include "testing/harness.h"

namespace {

constexpr char kPointer[] = "\x10";

// C:\WORK and C:\OTHER with a file each; the program starts in C:\WORK.
std::unique_ptr<Machine> two_directory_machine(HostTree& tree) {
  make_file(tree, "work/readme.txt", 1500);
  make_file(tree, "other/a.txt", 100);
  make_directory_at(tree, "work/docs");
  return program_machine(tree, RunSetup{.start = "work"});
}

// F6 with C:\OTHER typed: the right window lists C:\OTHER and becomes current.
std::vector<int> with_other_on_the_right(std::vector<int> keys) {
  std::vector<int> script = key_script({function_key(6), "C:\\OTHER\r"});
  script.insert(script.end(), keys.begin(), keys.end());
  return script;
}

TEST(MainLoop, KeysThatChangeNothingAtStartUp) {
  // Right while the right window has no directory, Esc without help text, other
  // letters and digits, characters beyond ASCII (215, as a KeyCode Shift-Tab).
  for (int key : {int{kKeyRight}, int{kKeyEsc}, int{'x'}, int{'Z'}, int{'5'}, int{kKeyEnter} /* Clear_marks */,
                  typed_character(0xD7), typed_character(0x82), typed_character(0xE1)}) {
    HostTree tree;
    auto machine = two_directory_machine(tree);
    ASSERT_EQ(run_keys(*machine, {key, 'Q'}), 0);
    ASSERT_EQ(machine->console.snapshots.size(), 2u);
    EXPECT_TRUE(same_screen(machine->console.snapshots[0], machine->console.snapshots[1])) << "key " << key;
    EXPECT_EQ(machine->program.windows.current_window, 1) << "key " << key;
  }
}

TEST(MainLoop, CommandsResetTheMenuAndOtherKeysKeepIt) {
  HostTree tree;
  auto machine = two_directory_machine(tree);
  ASSERT_EQ(run_keys(*machine, {kKeyTab, kKeySpace, kKeyDown, function_key(2), kKeyTab, kKeyShiftTab, kKeyShiftTab, 'Q'}),
            0);
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_TRUE(shows(screens[2], 24, 20, "Delete", 0x70));  // Tab, Space
  EXPECT_TRUE(shows(screens[3], 24, 20, "Delete", 0x70));  // Down leaves the menu alone
  EXPECT_TRUE(shows(screens[4], 24, 3, "Clear_marks", 0x70));  // F2 shows the menu again
  EXPECT_TRUE(shows(screens[4], 24, 20, "Delete", 0x17));
  EXPECT_TRUE(shows(screens[5], 24, 15, "Copy", 0x70));  // Tab after a command: the second item
  EXPECT_TRUE(shows(screens[7], 24, 65, "Quit", 0x70));  // Shift-Tab from the first item wraps to the last
  // F2 put the help text where the notice was; the cursor stays in the left window.
  EXPECT_TRUE(shows(screens[4], 3, 42, " F1   Help/Dir flip left window", 0x1F));
  EXPECT_EQ(screens[4].cursor_row, 3);
  EXPECT_EQ(screens[4].cursor_column, 1);
}

// The host extensions: I and i show the entry's facts and then the menu with
// its first item; /, + and - ask on the message rows and leave the menu's
// selection where it was, as F9 does.
TEST(MainLoop, TheHostExtensionKeysAndWhatFollowsThem) {
  struct Case {
    int key;
    const char* asks;  // row 24 from column 1 while the key's command waits
    int selection;     // the menu item selected after it (two Tabs before it selected the third)
  };
  for (const Case& c : {Case{'I', " -rw-r--r-- ", 0}, Case{'i', " -rw-r--r-- ", 0}, Case{'/', "Find: ", 2},
                        Case{'+', "Mark files named: ", 2}, Case{'-', "Unmark files named: ", 2}}) {
    HostTree tree;
    auto machine = two_directory_machine(tree);
    std::filesystem::permissions(tree.root / "work/readme.txt", std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    ASSERT_EQ(run_keys(*machine, at_entry(4, {kKeyTab, kKeyTab, c.key, kKeyEsc, 'Q'})), 0) << c.key;
    const std::vector<Snapshot>& screens = machine->console.snapshots;
    ASSERT_EQ(screens.size(), 8u) << c.key;
    EXPECT_NE(row_text(screens[6], 24).find(c.asks), std::string::npos) << row_text(screens[6], 24);
    EXPECT_EQ(machine->program.menu.menu_selection, c.selection) << c.key;
    EXPECT_TRUE(shows(screens[7], 24, 3, "Clear_marks", c.selection == 0 ? 0x70 : 0x17)) << c.key;
    EXPECT_EQ(screens[7].cursor_row, 5) << c.key;
    EXPECT_EQ(screens[7].cursor_column, 1) << c.key;
  }
}

TEST(MainLoop, TabAfterALetterOrMenuCommandSelectsTheSecondItem) {
  // Rename by its letter and by its menu item, each given up with Esc at its prompt.
  for (const std::vector<int>& keys :
       {std::vector<int>{kKeyTab, kKeyTab, 'r', kKeyEsc, kKeyTab, 'Q'},
        std::vector<int>{kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyEnter, kKeyEsc, kKeyTab, 'Q'}}) {
    HostTree tree;
    auto machine = two_directory_machine(tree);
    ASSERT_EQ(run_keys(*machine, keys), 0) << keys.size() << " keys";
    const Snapshot& screen = last_screen(*machine);
    EXPECT_TRUE(shows(screen, 24, 3, "Clear_marks", 0x17)) << keys.size() << " keys";
    EXPECT_TRUE(shows(screen, 24, 15, "Copy", 0x70)) << keys.size() << " keys";
    EXPECT_EQ(machine->program.menu.menu_selection, 1) << keys.size() << " keys";
  }
}

TEST(MainLoop, QuitByLetterOrMenuLeavesABlankScreen) {
  for (const std::vector<int>& keys : {std::vector<int>{'Q'}, std::vector<int>{'q'},
                                       std::vector<int>{kKeyShiftTab, kKeyEnter},
                                       std::vector<int>{kKeyDown, function_key(1), kKeyShiftTab, kKeyEnter}}) {
    HostTree tree;
    auto machine = two_directory_machine(tree);
    ASSERT_EQ(run_keys(*machine, keys), 0) << keys.size() << " keys";
    EXPECT_EQ(machine->console.snapshots.size(), keys.size());
    const Video& video = machine->program.video;
    for (int row = 0; row < kScreenRows; ++row) EXPECT_TRUE(shows(video, row, 0, std::string(80, ' '), 0x07)) << row;
    EXPECT_EQ(video.cursor_row, 0);
    EXPECT_EQ(video.cursor_column, 0);
    EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
  }
}

TEST(MainLoop, DosDirectoryFollowsTheCurrentWindow) {
  struct Case {
    std::vector<int> keys;
    int current;
    const char* dos_path;
  };
  const Case cases[] = {
      {{}, 2, "C:\\OTHER"},                                  // the load makes its window current
      {{kKeyLeft}, 1, "C:\\WORK"},                           // switch
      {{kKeyLeft, kKeyRight}, 2, "C:\\OTHER"},               // and back
      {{kKeyLeft, function_key(1)}, 2, "C:\\OTHER"},         // help into the left window: the right becomes current
      {{kKeyLeft, function_key(1), function_key(2)}, 1, "C:\\WORK"},  // the left listing back, help on the right
  };
  for (const Case& c : cases) {
    HostTree tree;
    auto machine = two_directory_machine(tree);
    std::vector<int> keys = c.keys;
    keys.push_back('Q');
    ASSERT_EQ(run_keys(*machine, with_other_on_the_right(keys)), 0) << c.keys.size() << " keys";
    EXPECT_EQ(machine->program.windows.current_window, c.current) << c.keys.size() << " keys";
    EXPECT_EQ(dos_current_path(*machine), c.dos_path) << c.keys.size() << " keys";
  }
}

TEST(MainLoop, MovingIntoOrEscapingAHelpWindowBringsItsListingBack) {
  HostTree tree;
  auto machine = two_directory_machine(tree);
  ASSERT_EQ(run_keys(*machine, with_other_on_the_right({kKeyLeft, kKeyDown, function_key(1), kKeyEsc, function_key(1),
                                                        kKeyLeft, 'Q'})),
            0);
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  const Snapshot& help_left = screens[screens.size() - 4];
  EXPECT_TRUE(shows(help_left, 3, 1, " F1   Help/Dir flip left window", 0x1F));
  // Esc: the left listing is back with its pointer on the second entry; the cursor stays in the right window.
  const Snapshot& escaped = screens[screens.size() - 3];
  EXPECT_TRUE(shows(escaped, 3, 2, kPointer, 0x1F));
  EXPECT_TRUE(shows(escaped, 3, 3, "..   ", 0x17));
  EXPECT_EQ(escaped.cursor_row, 2);
  EXPECT_EQ(escaped.cursor_column, 42);
  // Left into the window that shows the help text: its listing, and it is current.
  const Snapshot& moved = screens.back();
  EXPECT_TRUE(shows(moved, 3, 2, kPointer, 0x1F));
  EXPECT_TRUE(shows(moved, 2, 3, ".    ", 0x17));
  EXPECT_EQ(moved.cursor_row, 3);
  EXPECT_EQ(moved.cursor_column, 1);
  EXPECT_EQ(machine->program.windows.current_window, 1);
}

// Another program removed the left window's directory while the right one was
// current: after the switch to it, a relative name fails with the command's
// message instead of acting on the right window's directory.
TEST(MainLoop, RelativeNamesFailInAWindowWhoseDirectoryWasRemoved) {
  HostTree tree;
  auto machine = two_directory_machine(tree);
  ASSERT_EQ(run_keys(*machine, with_other_on_the_right({'Q'})), 0);
  std::filesystem::remove_all(tree.root / "work");
  for (int key : key_script({kKeyLeft, function_key(10), "new\r", 'x', function_key(10), "\\made\r", 'Q'}))
    push_key(machine->console, key);
  run_main_loop(machine->program);
  EXPECT_GT(find_screen(*machine, 24, "Directory already exists"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree.root / "other" / "NEW"));
  EXPECT_FALSE(std::filesystem::exists(tree.root / "work"));
  EXPECT_TRUE(std::filesystem::is_directory(tree.root / "MADE"));
  EXPECT_EQ(dos_current_path(*machine), "C:\\WORK");
}

TEST(EnterWindowDirectory, SelectsTheDriveAndDirectoryOfTheWindow) {
  struct Case {
    const char* path;
    const char* dos_path;
  };
  // A directory that is gone stays current, so that relative names fail there.
  for (Case c : {Case{"C:\\OTHER\\", "C:\\OTHER"}, Case{"C:\\", "C:\\"}, Case{"D:\\LOGS\\", "D:\\LOGS"},
                 Case{"C:\\GONE\\", "C:\\GONE"}}) {
    HostTree tree;
    HostTree second;
    make_file(tree, "work/readme.txt", 10);
    make_file(tree, "other/a.txt", 10);
    make_file(second, "logs/b.txt", 10);
    auto machine = machine_with_drives({{'C', &tree}, {'D', &second}}, tree.root / "work");
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
    Program& program = machine->program;
    DirWindow& left = window_record(program, 1);
    copy_text(path_block(program.pool, left.path), kPathBlock, c.path);
    enter_window_directory(program, 1);
    EXPECT_EQ(dos_current_path(*machine), c.dos_path) << c.path;
  }
}

}  // namespace
