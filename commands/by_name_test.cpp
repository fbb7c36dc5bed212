#include "commands/by_name.h"

#include <gtest/gtest.h>

#include "commands/scope.h"
#include "core/keyboard.h"
#include "testing/harness.h"

namespace {

constexpr int kF9 = function_key(9);

TEST(NameMatches, DosWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  for (const Case& c : {Case{"*.*", "README", true}, Case{"*.*", "A.TXT", true}, Case{"*.TXT", "A.TXT", true},
                        Case{"*.TXT", "A.TXTX", false}, Case{"A?C.*", "ABC.D", true}, Case{"A?C", "AC", false},
                        Case{"R*E", "README", true}, Case{"R*E", "READ", false}, Case{"*REPORT*", "ANNUAL REPORT.DOCX", true},
                        Case{"*.DOCX", "ANNUAL REPORT.DOCX", true}, Case{"F00?1*", "F0031.DAT", true},
                        Case{"F00?1*", "F0032.DAT", false}, Case{"*", "", true}, Case{"?", "", false},
                        Case{"*A*A*", "BANANA", true}, Case{"*A*A*", "BANN", false}, Case{"A.*", "A", true}}) {
    EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

// C:\LIST: a directory SUB, then F01.DAT to F60.DAT and a host name that
// takes an alias, "Annual Report.docx" (ANNUAL~1.DOC), made last: 64 entries
// with . and .., three pages of 20.
struct ListRun {
  HostTree tree;
  std::unique_ptr<Machine> machine;
  ListRun() {
    make_directory_at(tree, "list/sub");
    for (int i = 1; i <= 60; ++i) make_file(tree, "list/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat", 2000);
    // Made last: listed by host name, where its creation time tied with F60's, it would come first.
    wait_past_creation_of(tree.root / "list/f60.dat");
    make_file(tree, "list/Annual Report.docx", 3000);
  }
  void run(std::initializer_list<ScriptItem> keys) {
    machine = program_machine(tree, RunSetup{.start = "list"});
    std::vector<int> script = key_script(keys);
    script.push_back('Q');
    ASSERT_EQ(run_keys(*machine, script), 0);
  }
  DirWindow& window() { return window_record(machine->program, 1); }
  std::string cursor_name() {
    const DirEntry* entry = cursor_entry(machine->program);
    if (entry == nullptr) return "";
    return std::string(entry->name) + (entry->extension[0] != '\0' ? "." : "") + entry->extension;
  }
};

// Find moves the cursor to the next entry holding the text in its DOS name
// or host name, any case, paging where the entry is on another page and going
// round the list once; an empty line looks again for the last text.
TEST(FindByName, TheCursorGoesToTheNextEntryHoldingTheText) {
  struct Case {
    std::initializer_list<ScriptItem> keys;
    const char* cursor;
    int index;
    int row;
  };
  const Case cases[] = {
      {{'/', "f30\r"}, "F30.DAT", 33, 0},             // a page further on starts at it, as PgDn's does
      {{'/', "report\r"}, "ANNUAL~1.DOC", 64, 19},    // by the host name; the last page ends at the last entry
      {{'/', "f1\r", '/', "\r", '/', "\r"}, "F12.DAT", 15, 14},  // the same text again: the next ones
      {{'/', "F2\r", kKeyPgDn, kKeyPgDn, kKeyPgDn, '/', "F\r"}, "F01.DAT", 4, 3},  // round the list from the last page
      {{kKeyDown, kKeyDown, '/', "f0\r"}, "F01.DAT", 4, 3},  // on the same page the pointer moves
      {{'/', "\r"}, ".", 1, 0},                        // nothing looked for yet
  };
  for (const Case& c : cases) {
    ListRun r;
    r.run(c.keys);
    EXPECT_EQ(r.cursor_name(), c.cursor) << c.cursor;
    EXPECT_EQ(r.window().cursor_index, c.index) << c.cursor;
    EXPECT_EQ(r.window().cursor_row, c.row) << c.cursor;
    const Snapshot& screen = last_screen(*r.machine);
    EXPECT_TRUE(shows(screen, 2 + c.row, 2, "\x10", 0x1F)) << c.cursor;
    EXPECT_EQ(screen.cursor_row, 2 + c.row) << c.cursor;
    EXPECT_EQ(screen.cursor_column, 1) << c.cursor;
  }
}

// A text found nowhere leaves the cursor and says so; the menu keeps the item
// it had selected, as after F9.
TEST(FindByName, ATextFoundNowhereSaysSoAndTheMenuKeepsItsSelection) {
  ListRun r;
  r.run({kKeyDown, kKeyTab, kKeyTab, '/', "zz\r", 'x'});
  EXPECT_GE(find_screen(*r.machine, 24, waiting("Not found: zz")), 0);
  EXPECT_EQ(r.window().cursor_index, 2);
  const Snapshot& screen = last_screen(*r.machine);
  EXPECT_TRUE(shows(screen, 24, 20, "Delete", 0x70));
  EXPECT_TRUE(shows(screen, 23, 0, std::string(80, ' '), 0x17));
  EXPECT_EQ(r.machine->program.menu.menu_selection, 2);
  EXPECT_EQ(screen.cursor_row, 3);
}

// + marks and - unmarks the files whose DOS name or host name matches the
// pattern, as F9 would (directories never), with the header's marked total;
// an empty pattern is *.*.
TEST(SelectByName, MarksAndUnmarksTheFilesThePatternNames) {
  struct Case {
    std::initializer_list<ScriptItem> keys;
    int marked;
    const char* status;
  };
  const Case cases[] = {
      {{'+', "f0?.*\r"}, 9, "dir. size:  124K        marked:   18K"},
      {{'+', "*REPORT*\r"}, 1, "dir. size:  124K        marked:    4K"},   // by the host name
      {{'+', "\r"}, 61, "dir. size:  124K        marked:  124K"},        // every file, no directory
      {{'+', "\r", '-', "f*\r"}, 1, "dir. size:  124K        marked:    4K"},
      {{kF9, '-', "*.dat\r"}, 0, "dir. size:  124K     disk left: 4096K"},  // "." is no file and was not marked
      {{'+', "*.doc\r", '+', "annual*\r"}, 1, "dir. size:  124K        marked:    4K"},
      {{'+', "\x1b"}, 0, "dir. size:  124K     disk left: 4096K"},        // Esc marks nothing
  };
  for (const Case& c : cases) {
    ListRun r;
    r.run(c.keys);
    EXPECT_EQ(count_with_display(r.machine->program.pool, r.window().entries, kMarked), c.marked) << c.status;
    EXPECT_TRUE(shows(last_screen(*r.machine), 22, 1, c.status, 0x70)) << row_text(last_screen(*r.machine), 22);
  }
}

// Only the lines on the screen are drawn again; the menu keeps its selection.
TEST(SelectByName, OnlyTheVisibleLinesAreDrawnAgain) {
  ListRun r;
  r.run({kKeyTab, '+', "f1*\r"});
  const std::vector<Snapshot>& screens = r.machine->console.snapshots;
  const Snapshot& before = screens[1];
  const Snapshot& after = screens.back();
  EXPECT_EQ(changed_rows(before, after), "14 15 16 17 18 19 20 21 22");  // F10 to F17, and the status line
  EXPECT_TRUE(shows(after, 14, 3, "F10      DAT     2K", 0x70));
  EXPECT_EQ(count_with_display(r.machine->program.pool, r.window().entries, kMarked), 10);  // F18 and F19 below
  EXPECT_TRUE(shows(after, 24, 15, "Copy", 0x70));
  EXPECT_EQ(after.cursor_row, 2);
  EXPECT_EQ(after.cursor_column, 1);
}

}  // namespace
