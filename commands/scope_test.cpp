#include "commands/scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/menu.h"
#include "testing/harness.h"

namespace {

constexpr int kTab = kKeyTab, kSpace = kKeySpace, kShiftTab = kKeyShiftTab, kEnter = kKeyEnter, kEsc = kKeyEsc;
const std::string kFullList = "Marked entries              Current entry              All";
const std::string kShortList = "Current entry              All";

// The left window lists five files with the cursor on the second; `marked`
// marks the fourth, `directory` makes the entry under the cursor a directory.
// A main menu stands on row 24 as the main loop leaves it.
std::unique_ptr<Machine> scope_machine(bool marked, bool directory, int entries = 5) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, entries);
  DirWindow& window = window_record(program, 1);
  if (entries >= 4) {
    window.cursor_index = 2;
    window.cursor_row = 1;
    if (marked) entry_at(program.pool, window.entries, 4).display_attribute = kMarked;
    if (directory) entry_at(program.pool, window.entries, 2).attribute = kAttrDirectory;
  }
  const uint8_t main_menu[] = {kCmdClearMarks, kCmdCopy, kCmdDelete, kCmdEnd};
  show_menu(program, main_menu);
  return machine;
}

struct Case {
  const char* what;
  bool marked;
  bool directory;
  ScopeVariant variant;
  std::vector<int> keys;
  uint8_t scope;
  const std::string* list;  // what row 24 shows afterwards, from column 1
};

}  // namespace

TEST(ChooseScope, KeysAndLists) {
  const auto G = ScopeVariant::kGeneral;
  const auto D = ScopeVariant::kDelete;
  const Case cases[] = {
      {"M with marks", true, false, G, {'M'}, kCmdMarkedEntries, &kFullList},
      {"m with marks", true, false, G, {'m'}, kCmdMarkedEntries, &kFullList},
      {"c", true, false, G, {'c'}, kCmdCurrentEntry, &kFullList},
      {"C", false, false, G, {'C'}, kCmdCurrentEntry, &kShortList},
      {"a", false, false, G, {'a'}, kCmdAll, &kShortList},
      {"A", true, false, G, {'A'}, kCmdAll, &kFullList},
      {"Enter on the first item", true, false, G, {kEnter}, kCmdMarkedEntries, &kFullList},
      {"Enter without marks", false, false, G, {kEnter}, kCmdCurrentEntry, &kShortList},
      {"Esc", true, false, G, {kEsc}, kCmdEnd, &kFullList},
      {"M and m without marks are ignored", false, false, G, {'M', 'm', kEnter}, kCmdCurrentEntry, &kShortList},
      {"m without marks does not stop the highlight", false, false, G, {'m', kTab, kEnter}, kCmdAll, &kShortList},
      {"C after Tab to All", true, false, G, {kTab, kTab, 'C'}, kCmdCurrentEntry, &kFullList},
      {"M after Tab to All", true, false, G, {kSpace, kTab, 'm'}, kCmdMarkedEntries, &kFullList},
      {"Shift-Tab on the first goes to All", true, false, G, {kShiftTab, kEnter}, kCmdAll, &kFullList},
      {"Tab on All goes to the first", true, false, G, {kShiftTab, kTab, kEnter}, kCmdMarkedEntries, &kFullList},
      {"Space steps like Tab", true, false, G, {kSpace, kEnter}, kCmdCurrentEntry, &kFullList},
      {"two items wrap forward", false, false, G, {kTab, kTab, kEnter}, kCmdCurrentEntry, &kShortList},
      {"two items wrap back", false, false, G, {kShiftTab, kEnter}, kCmdAll, &kShortList},
      {"function keys, arrows and other letters are ignored", true, false, G,
       {kTab, function_key(1), kKeyDown, kKeyLeft, shift_function_key(3), 'x', 'Q', kKeyEnd, kEnter}, kCmdCurrentEntry,
       &kFullList},
      {"general: a directory under the cursor is chosen like a file", false, true, G, {'c'}, kCmdCurrentEntry,
       &kShortList},
      {"delete: a directory with marks shows the full list", true, true, D, {kEnter}, kCmdMarkedEntries, &kFullList},
      {"delete: a file without marks shows the short list", false, false, D, {'a'}, kCmdAll, &kShortList},
      {"delete: Esc", false, false, D, {kEsc}, kCmdEnd, &kShortList},
  };
  for (const Case& c : cases) {
    auto machine = scope_machine(c.marked, c.directory);
    Program& program = machine->program;
    for (int key : c.keys) push_key(machine->console, key);
    EXPECT_EQ(choose_scope(program, c.variant), c.scope) << c.what;
    EXPECT_TRUE(machine->console.keys.empty()) << c.what;
    EXPECT_EQ(row_text(program.video, 24, 1, static_cast<int>(c.list->size())), *c.list) << c.what;
    // The highlight stands on the item the keys left it on.
    if (c.scope != kCmdEnd && c.keys.back() == kEnter) {
      EXPECT_EQ(selected_command(program), c.scope) << c.what;
    }
    EXPECT_EQ(entry_names(program, window_record(program, 1).entries, kMarked), c.marked ? "F0004.DAT" : "") << c.what;
  }
}

// Delete without marks takes a directory under the cursor at once: no list,
// no key read.
TEST(ChooseScope, DeleteTakesADirectoryUnderTheCursorDirectly) {
  auto machine = scope_machine(false, true);
  Program& program = machine->program;
  push_key(machine->console, kEsc);
  Video before = program.video;
  EXPECT_EQ(choose_scope(program, ScopeVariant::kDelete), kCmdCurrentEntry);
  EXPECT_EQ(machine->console.keys.size(), 1u);
  EXPECT_EQ(changed_cells(before, program.video), 0);  // the main menu still stands
}

// An empty table has no entry under the cursor, which is no directory: the
// list is shown, in either variant.
TEST(ChooseScope, AnEmptyTableShowsTheShortList) {
  for (ScopeVariant variant : {ScopeVariant::kGeneral, ScopeVariant::kDelete}) {
    auto machine = scope_machine(false, false, 0);
    Program& program = machine->program;
    push_key(machine->console, 'c');
    EXPECT_EQ(choose_scope(program, variant), kCmdCurrentEntry);
    EXPECT_EQ(row_text(program.video, 24, 1, 30), kShortList);
  }
}

TEST(CountWithDisplay, CountsUpToTheFirstEmptySlot) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, 6);
  PoolRef table = window_record(program, 1).entries;
  for (int i : {1, 3, 6}) entry_at(program.pool, table, i).display_attribute = kMarked;
  EXPECT_EQ(count_with_display(program.pool, table, kMarked), 3);
  EXPECT_EQ(count_with_display(program.pool, table, kUnmarked), 3);
  EXPECT_EQ(count_with_display(program.pool, table, 0x0F), 0);
  set_table_slot(program.pool, table, 4, 0);  // slots past the first empty one do not count
  EXPECT_EQ(count_with_display(program.pool, table, kMarked), 2);
  EXPECT_EQ(count_with_display(program.pool, 0, kMarked), 0);
}
