#include "windows/cursor_focus.h"

#include <gtest/gtest.h>

#include "testing/harness.h"

namespace {

// A line as an 80-column host line shows it: cut at the left behind "...".
std::string in_80_columns(const std::string& line) {
  return line.size() <= 80 ? line : "..." + line.substr(line.size() - 77);
}

// The host line of a terminal taller than the screen follows the cursor and
// the current window, each line the host path, size and time of the entry.
TEST(CursorFocus, TheHostLineFollowsTheCursorAndTheWindow) {
  HostTree tree;
  make_file(tree, "work/Annual Report 2026.docx", 48213, Stamp{2026, 5, 20, 14, 3});
  make_file(tree, "work/docs/inner.txt", 3, Stamp{1990, 1, 2, 3, 4});
  make_directory_at(tree, "work/docs", Stamp{2001, 2, 3, 4, 5});
  make_directory_at(tree, "work", Stamp{2002, 3, 4, 5, 6});
  make_directory_at(tree, "", Stamp{2003, 4, 5, 6, 7});
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  machine->console.rows = 30;
  const std::string root = tree.root.string();
  struct Step {
    int key;  // pressed after the screen whose host line is `line`
    std::string line;
  };
  const Step steps[] = {
      {kKeyDown, root + "/work  directory  2002-03-04 05:06:00"},  // "."
      {kKeyDown, root + "  directory  2003-04-05 06:07:00"},       // ".."
      {kKeyDown, root + "/work/docs  directory  2001-02-03 04:05:00"},
      {kKeyUp, root + "/work/Annual Report 2026.docx  48,213 bytes  2026-05-20 14:03:00"},
      {function_key(4), root + "/work/docs  directory  2001-02-03 04:05:00"},
      // F4 lists DOCS in the right window and makes it current.
      {kKeyDown, root + "/work/docs  directory  2001-02-03 04:05:00"},
      {kKeyDown, root + "/work  directory  2002-03-04 05:06:00"},
      {kKeyLeft, root + "/work/docs/inner.txt  3 bytes  1990-01-02 03:04:00"},
      {'Q', root + "/work/docs  directory  2001-02-03 04:05:00"},
  };
  std::vector<int> keys;
  for (const Step& step : steps) keys.push_back(step.key);
  run_keys(*machine, keys);
  ASSERT_GE(machine->console.snapshots.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i)
    EXPECT_EQ(machine->console.snapshots[i].host_line, in_80_columns(steps[i].line)) << "before key " << i + 1;
}

// While a dump is on the screen the host line is blank; after it, it is back.
TEST(CursorFocus, TheHostLineIsBlankDuringADump) {
  HostTree tree;
  make_file(tree, "f.txt", 5, Stamp{2020, 1, 2, 3, 4});
  auto machine = program_machine(tree);
  machine->console.rows = 30;
  run_keys(*machine, {'V', 'T', kKeyEsc, 'Q'});
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  int dump = find_screen(*machine, 22, "PgDn  - page down or space");
  ASSERT_GT(dump, 0);
  const std::string line = in_80_columns(tree.root.string() + "/f.txt  5 bytes  2020-01-02 03:04:00");
  EXPECT_EQ(screens[0].host_line, line);
  EXPECT_EQ(screens[dump].host_line, "");
  EXPECT_EQ(screens.back().host_line, line);
}

// A window that shows no listing, as the dump window while a dump is on the
// screen, has no entry under its cursor.
TEST(CursorFocus, NoEntryWhileTheCurrentWindowListsNothing) {
  HostTree tree;
  make_file(tree, "a.txt", 1);
  auto machine = drive_machine(tree);
  Program& program = machine->program;
  give_listing(program, 1, 3);
  std::string name;
  ASSERT_TRUE(cursor_focus_name(program, name));
  EXPECT_EQ(name, "F0001.DAT");  // give_listing gives the window no path
  for (int w : {2, 4}) {
    program.windows.current_window = w;
    EXPECT_FALSE(cursor_focus_name(program, name)) << w;
  }
  program.windows.current_window = 1;
  window_record(program, 1).content = kHelp;
  EXPECT_FALSE(cursor_focus_name(program, name));
}

}  // namespace
