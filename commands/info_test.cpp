#include "commands/info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

// I on entry `index` of C:\WORK, then a key for the message and Q: rows 23
// and 24 of the screen that waited for that key, and the screen after it.
struct InfoRun {
  HostTree tree;
  std::unique_ptr<Machine> machine;
  std::string row23, row24;
  void run(int index, std::vector<int> more = {}) {
    machine = program_machine(tree, RunSetup{.start = "work"});
    std::vector<int> keys = at_entry(index, {'i', 'x'});
    keys.insert(keys.end(), more.begin(), more.end());
    keys.push_back('Q');
    ASSERT_EQ(run_keys(*machine, keys), 0);
    const Snapshot& shown = machine->console.snapshots[index];
    row23 = row_text(shown, 23);
    row24 = row_text(shown, 24);
  }
};

// The host path on row 23 (a link's target after " -> ", characters the code
// page lacks as escapes, a long path cut at its left), the size in bytes,
// permission bits, owner and time on row 24; the key after it brings back the
// menu with its first item selected.
TEST(EntryInfo, ShowsTheHostFactsOnTheMessageRows) {
  InfoRun r;
  make_file(r.tree, "work/Caf\xC3\xA9 \xE2\x82\xAC.txt", 12345, Stamp{1988, 3, 15, 9, 5});  // Café €.txt
  fs::permissions(r.tree.root / "work/Caf\xC3\xA9 \xE2\x82\xAC.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  r.run(3);
  std::string path = (r.tree.root / "work/Caf\x82 \\xE2\\x82\\xAC.txt").string();
  std::string want23 = " " + (path.size() > 79 ? "..." + path.substr(path.size() - 76) : path);
  EXPECT_EQ(r.row23, want23 + std::string(80 - want23.size(), ' '));
  EXPECT_EQ(r.row24.rfind(" 12,345 -rw-r----- ", 0), 0u) << r.row24;
  size_t owner = r.row24.find(':');
  ASSERT_NE(owner, std::string::npos) << r.row24;
  EXPECT_EQ(r.row24.find(" 1988-03-15 09:05:00  Press any key to continue", owner), r.row24.find(' ', owner)) << r.row24;
  const Snapshot& after = r.machine->console.snapshots[4];
  EXPECT_TRUE(shows(after, 23, 0, std::string(80, ' '), 0x17));
  EXPECT_TRUE(shows(after, 24, 3, "Clear_marks", 0x70));
  EXPECT_EQ(after.cursor_row, 4);
  EXPECT_EQ(after.cursor_column, 1);
}

TEST(EntryInfo, ALinkShowsItsTargetAndALongPathItsEnd) {
  InfoRun r;
  std::string deep = "work/" + std::string(60, 'd');
  make_directory_at(r.tree, deep + "/sub");
  fs::create_directory_symlink(std::string(60, 'd') + "/sub", r.tree.root / "work/link");
  r.run(4);
  EXPECT_EQ(r.row23.substr(0, 4), " ...") << r.row23;
  EXPECT_TRUE(r.row23.ends_with("/link -> " + std::string(60, 'd') + "/sub")) << r.row23;
  EXPECT_EQ(r.row24.find(" lrwxrwxrwx "), r.row24.find(' ', 1)) << r.row24;
  EXPECT_EQ(r.row23.size(), 80u);
  EXPECT_NE(r.row23[79], ' ');  // cut to the 79 columns from column 1
}

// A host call that failed during the command before I is shown in place of
// the facts: the host call, the host's reason and the DOS name; the next I,
// and an I after another command, show the facts again.
TEST(EntryInfo, AHostCallThatFailedJustBeforeIsShownOnce) {
  struct Case {
    std::vector<int> between;  // keys after the failed F10 and its message, before I
    bool failure_shown;
  };
  for (const Case& c : {Case{{}, true}, Case{{'i', 'x'}, false}, Case{{kKeyDown, kKeyUp}, false}}) {
    HostTree tree;
    make_file(tree, "work/a.txt", 10);
    auto machine = program_machine(tree, RunSetup{.start = "work"});
    dos_inject_host_fault(machine->program.dos, {.call = HostCall::make_directory, .error = ENOSPC});
    std::vector<int> keys = key_script({function_key(10), "NEW\r", 'x'});
    keys.insert(keys.end(), c.between.begin(), c.between.end());
    keys.insert(keys.end(), {'i', 'x', 'Q'});
    ASSERT_EQ(run_keys(*machine, keys), 0);
    const std::vector<Snapshot>& screens = machine->console.snapshots;
    std::string row24 = row_text(screens[screens.size() - 2], 24);
    std::string reason = " mkdirat: No space left on device - NEW  Press any key to continue";  // as F10 named it
    EXPECT_EQ(row24.rfind(reason, 0) == 0, c.failure_shown) << row24;
    EXPECT_EQ(row24.find(" drwx") != std::string::npos, !c.failure_shown) << row24;  // the cursor is on "."
    EXPECT_NE(row_text(screens[screens.size() - 2], 23).find("/work"), std::string::npos);
  }
}

}  // namespace
