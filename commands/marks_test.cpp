#include "commands/marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "commands/scope.h"
#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF9 = function_key(9);
constexpr int kHide = shift_function_key(3), kUnhide = shift_function_key(4);
constexpr int kProtect = shift_function_key(5), kUnprotect = shift_function_key(6);
const std::string kDiskLeft = "dir. size:   10K     disk left: 4096K";
// The host names of Work's entries 3 to 7.
const char* const kHostNames[] = {"", "", "", "docs", "plain.txt", "readme", "ro.txt", "sys.txt"};

// C:\WORK lists . .. DOCS PLAIN.TXT README RO.TXT SYS.TXT, entries 1 to 7 on
// rows 2 to 8 (made in the order of their host names, so DOS lists them so):
// PLAIN.TXT (1,500 bytes) stores no attributes and shows archive, README
// (3,000 bytes) has no extension, RO.TXT is read-only with only that bit
// stored, SYS.TXT stores system and archive. DOCS holds INNER.TXT.
void make_work_tree(const HostTree& tree) {
  make_directory_at(tree, "work/docs");
  make_file(tree, "work/docs/inner.txt", 10);
  make_file(tree, "work/plain.txt", 1500);
  make_file(tree, "work/readme", 3000);
  make_file(tree, "work/ro.txt", 100);
  make_file(tree, "work/sys.txt", 100);
  fs::permissions(tree.root / "work/ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  store_dos_attrib(tree.root / "work/ro.txt", "0x1");
  store_dos_attrib(tree.root / "work/sys.txt", "0x24");
}

struct Work {
  HostTree tree;
  std::unique_ptr<Machine> machine;

  Work() { make_work_tree(tree); }

  // Runs the program from the first screen: the keys, then Q.
  void run(std::vector<int> keys, RunSetup setup = {.start = "work"}) {
    keys.push_back('Q');
    machine = program_machine(tree, setup);
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  fs::path at(const char* name) const { return tree.root / "work" / name; }
  Program& program() { return machine->program; }
  DirEntry& entry(int i) { return entry_at(program().pool, window_record(program(), 1).entries, i); }
  const std::vector<Snapshot>& screens() const { return machine->console.snapshots; }
};

// The S, H and R columns of an entry line for an attribute byte.
std::string flag_letters(uint8_t attribute) {
  return std::string(1, attribute & kAttrSystem ? 'S' : ' ') + (attribute & kAttrHidden ? 'H' : ' ') +
         (attribute & kAttrReadOnly ? 'R' : ' ');
}

bool owner_may_write(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

}  // namespace

TEST(ToggleMark, MarksRunsOfFilesAndKeepsTheTotal) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* marked;
    int cursor;
    std::string status;
    const char* rows_changed_by_last_key;
  };
  const Case cases[] = {
      {"on a directory nothing changes", at_entry(3, {kF9}), "", 3, kDiskLeft, ""},
      {"on a file it marks and moves down", at_entry(4, {kF9}), "PLAIN.TXT", 5,
       "dir. size:   10K        marked:    2K", "5 6 22"},
      {"held, it marks a run", at_entry(4, {kF9, kF9}), "PLAIN.TXT README", 6, "dir. size:   10K        marked:    6K",
       "6 7 22"},
      {"on a marked file it unmarks", at_entry(4, {kF9, kKeyUp, kF9}), "", 5, kDiskLeft, "5 6 22"},
      {"on the last entry the cursor stays", {kKeyCtrlEnd, kF9}, "SYS.TXT", 7, "dir. size:   10K        marked:    2K",
       "8 22"},
      {"twice on the last entry", {kKeyCtrlEnd, kF9, kF9}, "", 7, kDiskLeft, "8 22"},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(c.keys);
    Program& program = w.program();
    DirWindow& window = window_record(program, 1);
    EXPECT_EQ(entry_names(program, window.entries, kMarked), c.marked) << c.what;
    EXPECT_EQ(window.cursor_index, c.cursor) << c.what;
    const std::vector<Snapshot>& screens = w.screens();
    const Snapshot& after = screens[screens.size() - 1];
    EXPECT_TRUE(shows(after, 22, 1, c.status, 0x70)) << c.what;
    EXPECT_EQ(changed_rows(screens[screens.size() - 2], after), c.rows_changed_by_last_key) << c.what;
    EXPECT_EQ(after.cursor_row, 2 + window.cursor_row) << c.what;
    for (int i = 1; i <= 7; ++i) {
      const DirEntry& entry = w.entry(i);
      int attr = entry.display_attribute == kMarked ? 0x70 : 0x17;
      EXPECT_TRUE(shows(after, 1 + i, 3, std::string(entry.name).substr(0, 1), attr)) << c.what << ", entry " << i;
    }
  }
}

// F9 and Clear_marks act on the current window only; the right window lists
// C:\WORK\DOCS with INNER.TXT marked, on the same drive.
TEST(ClearMarks, TheOtherWindowKeepsItsMarks) {
  Work w;
  w.run(key_script({function_key(6), "C:\\WORK\\DOCS\r", kKeyDown, kKeyDown, kF9, kKeyLeft, kKeyDown, kKeyDown,
                    kKeyDown, kF9, kF9, kKeyEnter}));
  Program& program = w.program();
  EXPECT_EQ(entry_names(program, window_record(program, 1).entries, kMarked), "");
  EXPECT_EQ(entry_names(program, window_record(program, 2).entries, kMarked), "INNER.TXT");
  const Snapshot& before = w.screens()[w.screens().size() - 2];
  const Snapshot& after = w.screens()[w.screens().size() - 1];
  EXPECT_TRUE(shows(before, 22, 1, "dir. size:   10K        marked:    6K"));
  EXPECT_TRUE(shows(after, 22, 1, kDiskLeft));
  EXPECT_TRUE(shows(after, 4, 44, "INNER    TXT", 0x70));
  EXPECT_TRUE(shows(after, 22, 42, "dir. size:    2K        marked:    2K"));
  EXPECT_EQ(changed_rows(before, after), "5 6 22");  // PLAIN.TXT and README unmarked, the total
}

// C:\LIST: "." and "..", then F101 to F125 as entries 3 to 27.
std::unique_ptr<Machine> list_machine(HostTree& tree) {
  for (int i = 1; i <= 25; ++i) make_file(tree, "list/f" + std::to_string(100 + i), 100);
  return program_machine(tree, RunSetup{.start = "list"});
}

// F101, F108 and F122 marked; the page shows entries 8 to 27, the cursor on the last.
TEST(ClearMarks, RedrawsOnlyTheVisibleMarkedLinesThenTheTotal) {
  HostTree tree;
  auto machine = list_machine(tree);
  std::vector<int> keys = at_entry(3, {kF9});                       // F101 marked, cursor on entry 4
  for (int key : at_entry(7, {kF9})) keys.push_back(key);           // F108, cursor on 11
  for (int key : at_entry(14, {kF9, kKeyCtrlEnd, kKeyEnter, 'Q'})) keys.push_back(key);  // F122
  ASSERT_EQ(run_keys(*machine, keys), 0);
  Program& program = machine->program;
  DirWindow& window = window_record(program, 1);
  ASSERT_EQ(window.cursor_index - window.cursor_row, 8);
  EXPECT_EQ(entry_names(program, window.entries, kMarked), "");
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  const Snapshot& before = screens[screens.size() - 2];
  const Snapshot& after = screens.back();
  EXPECT_TRUE(shows(before, 4, 3, "F108", 0x70));
  EXPECT_TRUE(shows(before, 18, 3, "F122", 0x70));
  EXPECT_EQ(changed_rows(before, after), "4 18 22");
  EXPECT_TRUE(shows(after, 4, 3, "F108", 0x17));
  EXPECT_TRUE(shows(after, 18, 3, "F122", 0x17));
  EXPECT_TRUE(shows(after, 22, 1, "dir. size:   50K     disk left: 4096K"));
}

// Without marks only the status row is written: one title row of 39 cells.
TEST(ClearMarks, WithoutMarksWritesTheTotalOnly) {
  Work w;
  w.run({});
  Program& program = w.program();
  Video before = program.video;
  clear_marks(program);
  EXPECT_EQ(program.video.writes - before.writes, 39u);
  EXPECT_EQ(row_text(program.video, 22, 1, 37), kDiskLeft);
}

TEST(ChangeAttribute, OneEntryOnDiskAndInMemory) {
  struct Case {
    const char* what;
    int index;
    int key;
    uint8_t attribute;
    const char* stored;
    bool read_only;
  };
  const Case cases[] = {
      {"Hide on a read-only file", 6, kHide, 0x03, "0x3", true},
      {"Unprotect on a read-only file", 6, kUnprotect, 0x00, "0x0", false},
      {"Hide keeps system and archive", 7, kHide, 0x26, "0x26", false},
      {"Unhide keeps system and archive", 7, kUnhide, 0x24, "0x24", false},
      {"Protect keeps system and archive", 7, kProtect, 0x25, "0x25", true},
      {"Unprotect keeps system and archive", 7, kUnprotect, 0x24, "0x24", false},
      {"Unprotect on a writable file still calls DOS", 4, kUnprotect, 0x20, "0x20", false},
      {"Hide on a file that stored nothing", 4, kHide, 0x22, "0x22", false},
      {"Protect on a file without extension", 5, kProtect, 0x21, "0x21", true},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(at_entry(c.index, {c.key, 'c'}));
    EXPECT_EQ(w.entry(c.index).attribute, c.attribute) << c.what;
    fs::path file = w.at(kHostNames[c.index]);
    EXPECT_EQ(stored_dos_attrib(file), c.stored) << c.what;
    EXPECT_EQ(owner_may_write(file), !c.read_only) << c.what;
    const Snapshot& after = w.screens()[w.screens().size() - 1];
    EXPECT_GT(find_screen(*w.machine, 24, "Current entry              All"), 0) << c.what;
    EXPECT_TRUE(shows(after, 1 + c.index, 35, flag_letters(c.attribute), 0x17)) << c.what;
    EXPECT_EQ(w.program().menu.menu_selection, 0) << c.what;
  }
}

// "." and ".." name the directory itself and its parent; nothing is changed on
// disk for them, and their bytes stay, under every scope.
TEST(ChangeAttribute, AllAndTheDotEntries) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    uint8_t docs, plain, ro;
    const char* docs_stored;
  };
  // A directory stores read-only and hidden, and its bit stays.
  const Case cases[] = {
      {"Hide with All", {kHide, 'a'}, 0x12, 0x22, 0x03, "0x12"},
      {"Protect with All", {kProtect, kKeyShiftTab, kKeyEnter}, 0x11, 0x21, 0x01, "0x11"},
      {"Hide on \".\"", {kHide, 'c'}, 0x10, 0x20, 0x01, ""},
      {"Protect on \"..\"", {kKeyDown, kProtect, 'C'}, 0x10, 0x20, 0x01, ""},
  };
  for (const Case& c : cases) {
    Work w;
    w.run(c.keys);
    EXPECT_EQ(w.entry(1).attribute, kAttrDirectory) << c.what;
    EXPECT_EQ(w.entry(2).attribute, kAttrDirectory) << c.what;
    EXPECT_EQ(w.entry(3).attribute, c.docs) << c.what;
    EXPECT_EQ(w.entry(4).attribute, c.plain) << c.what;
    EXPECT_EQ(w.entry(6).attribute, c.ro) << c.what;
    EXPECT_EQ(stored_dos_attrib(w.tree.root / "work"), "") << c.what;
    EXPECT_EQ(stored_dos_attrib(w.tree.root), "") << c.what;
    EXPECT_EQ(stored_dos_attrib(w.at("docs")), c.docs_stored) << c.what;
    EXPECT_TRUE(owner_may_write(w.at("docs"))) << c.what;  // a directory keeps its permissions
    const Snapshot& after = w.screens()[w.screens().size() - 1];
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(shows(after, 1 + i, 35, flag_letters(w.entry(i).attribute))) << c.what;
    EXPECT_TRUE(shows(after, 4, 3, "DOCS         <DIR>")) << c.what;
  }
}

// F101 and F108 marked, the page showing entries 8 to 27 with the cursor on
// the last: Marked entries and All redraw the visible lines only, each on its
// row, Current entry the cursor's line.
TEST(ChangeAttribute, RedrawsVisibleLinesOnTheirRows) {
  HostTree tree;
  auto machine = list_machine(tree);
  std::vector<int> keys = at_entry(3, {kF9});
  for (int key : at_entry(7, {kF9, kKeyCtrlEnd})) keys.push_back(key);
  const size_t first_command = keys.size();
  for (int key : {kHide, int{'m'}, kProtect, int{'A'}, kUnprotect, int{kKeyTab}, int{kKeyEnter}, int{'Q'}})
    keys.push_back(key);
  ASSERT_EQ(run_keys(*machine, keys), 0);
  Program& program = machine->program;
  PoolRef table = window_record(program, 1).entries;
  EXPECT_EQ(entry_names(program, table, kMarked), "F101 F108");
  EXPECT_EQ(entry_at(program.pool, table, 1).attribute, kAttrDirectory);
  EXPECT_EQ(entry_at(program.pool, table, 2).attribute, kAttrDirectory);
  for (int i = 3; i <= 27; ++i) {
    uint8_t hidden = i == 3 || i == 10 ? kAttrHidden : 0;
    uint8_t read_only = i == 27 ? 0 : kAttrReadOnly;
    EXPECT_EQ(entry_at(program.pool, table, i).attribute, kAttrArchive | hidden | read_only) << i;
    EXPECT_EQ(owner_may_write(tree.root / "list" / ('f' + std::to_string(98 + i))), i == 27) << i;
  }
  // The screens before Shift-F3, Shift-F5 and Shift-F6 and after each command.
  const std::vector<Snapshot>& s = machine->console.snapshots;
  EXPECT_EQ(changed_rows(s[first_command], s[first_command + 2]), "4");
  EXPECT_EQ(changed_rows(s[first_command + 2], s[first_command + 4]),
            "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21");
  EXPECT_EQ(changed_rows(s[first_command + 4], s[first_command + 7]), "21");
  EXPECT_TRUE(shows(s[first_command + 2], 4, 3, "F108", 0x70));
  EXPECT_TRUE(shows(s[first_command + 2], 4, 35, " H ", 0x70));
  EXPECT_TRUE(shows(s[first_command + 4], 4, 35, " HR", 0x70));
  EXPECT_TRUE(shows(s[first_command + 4], 2, 35, "  R", 0x17));
  EXPECT_TRUE(shows(s[first_command + 7], 21, 3, "F125", 0x17));
  EXPECT_TRUE(shows(s[first_command + 7], 21, 35, "   ", 0x17));
  EXPECT_TRUE(shows(s[first_command + 7], 22, 1, "dir. size:   50K        marked:    4K"));
}

TEST(ChangeAttribute, EscChangesNothing) {
  Work w;
  w.run(at_entry(4, {kProtect, kKeyEsc}));
  EXPECT_EQ(w.entry(4).attribute, kAttrArchive);
  EXPECT_EQ(stored_dos_attrib(w.at("plain.txt")), "");
  EXPECT_TRUE(owner_may_write(w.at("plain.txt")));
}

// Protect keeps other programs out (an unprivileged user) and the layer as
// well, also for root; Unprotect gives write permission back as chmod +w does
// under the umask; Hide and Unhide change the hidden bit only.
TEST(ChangeAttribute, ProtectAndHideOnTheHost) {
  Work w;
  fs::permissions(w.at("plain.txt"), fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  ASSERT_TRUE(writable_by_unprivileged_user(w.at("plain.txt")));
  mode_t old_mask = umask(002);  // the layer reads it as it starts
  w.run(at_entry(4, {kProtect, 'c'}));
  Program& program = w.program();
  EXPECT_FALSE(writable_by_unprivileged_user(w.at("plain.txt")));
  uint16_t handle = 0;
  EXPECT_FALSE(dos_open(program.dos, "C:\\WORK\\PLAIN.TXT", 2, handle));
  EXPECT_EQ(fs::status(w.at("plain.txt")).permissions(), fs::perms(0444));

  struct Step {
    int key;
    fs::perms mode;
    const char* stored;
    uint8_t attribute;
  };
  for (const Step& step : {Step{kUnprotect, fs::perms(0664), "0x20", 0x20}, Step{kHide, fs::perms(0664), "0x22", 0x22},
                           Step{kUnhide, fs::perms(0664), "0x20", 0x20}}) {
    push_key(w.machine->console, 'c');
    change_attribute(program, static_cast<KeyCode>(step.key));
    EXPECT_EQ(fs::status(w.at("plain.txt")).permissions(), step.mode) << step.key;
    EXPECT_EQ(stored_dos_attrib(w.at("plain.txt")), step.stored) << step.key;
    EXPECT_EQ(w.entry(4).attribute, step.attribute) << step.key;
  }
  umask(old_mask);
  ASSERT_TRUE(dos_open(program.dos, "C:\\WORK\\PLAIN.TXT", 2, handle));
  dos_close(program.dos, handle);
}

// When DOS refuses the change the entry shows what the disk holds: on a
// write-protected drive nothing changes (and a change another program made
// since the listing shows), a file another program removed keeps its line,
// a name that begins with a dot stays hidden. An entry keeps its directory bit,
// whatever another program put in its place.
TEST(ChangeAttribute, ARefusedChangeShowsWhatTheDiskHolds) {
  struct Case {
    const char* what;
    bool readonly;
    void (*another_program)(const Work&);
    int index;
    int key;
    char scope;
    uint8_t attribute;
  };
  auto nothing = [](const Work&) {};
  auto protect_readme = [](const Work& w) { fs::permissions(w.at("readme"), fs::perms(0444)); };
  auto remove_readme = [](const Work& w) { fs::remove(w.at("readme")); };
  auto file_for_docs = [](const Work& w) {
    fs::remove_all(w.at("docs"));
    make_file(w.tree, "work/docs", 1);
  };
  const Case cases[] = {
      {"write-protected drive, All", true, nothing, 4, kProtect, 'a', 0x20},
      {"write-protected drive, made read-only by another program", true, protect_readme, 5, kHide, 'c', 0x21},
      {"removed by another program", false, remove_readme, 5, kHide, 'c', 0x20},
      {"a dot name stays hidden", false, nothing, 8, kUnhide, 'c', 0x22},
      {"a directory replaced by a file", true, file_for_docs, 3, kHide, 'c', 0x30},
  };
  for (const Case& c : cases) {
    Work w;
    // Entry 8, made last: listed by host name, where its creation time tied
    // with the others', the dot would come first.
    wait_past_creation_of(w.at("sys.txt"));
    make_file(w.tree, "work/.dot", 1);
    RunSetup setup{.start = "work"};
    setup.readonly = c.readonly;
    w.run({}, setup);
    Program& program = w.program();
    c.another_program(w);
    DirWindow& window = window_record(program, 1);
    window.cursor_index = c.index;
    window.cursor_row = static_cast<int16_t>(c.index - 1);
    uint8_t attributes[9];
    for (int i = 1; i <= 8; ++i) attributes[i] = w.entry(i).attribute;
    push_key(w.machine->console, c.scope);
    change_attribute(program, static_cast<KeyCode>(c.key));
    EXPECT_EQ(w.entry(c.index).attribute, c.attribute) << c.what;
    EXPECT_TRUE(shows(program.video, 1 + c.index, 35, flag_letters(c.attribute))) << c.what;
    for (int i = 1; i <= 8; ++i) {
      if (i != c.index) {
        EXPECT_EQ(w.entry(i).attribute, attributes[i]) << c.what << ", entry " << i;
      }
    }
    if (c.readonly) {
      EXPECT_EQ(stored_dos_attrib(w.at("plain.txt")), "") << c.what;
    }
  }
}

// Hide with All, Protect with All and on marks, every DOS call of each kind
// failing in turn (Hide also with every 4300h failing): each entry's byte is
// what the disk holds, and so is the line of each entry in the scope (the
// lines outside it are not drawn again), "." and ".." stay directories, and an
// entry outside the scope keeps what it had.
TEST(ChangeAttribute, EveryFailedCallLeavesTheLinesAsTheDiskIs) {
  struct Case {
    const char* what;
    int key;
    uint8_t bit;
    std::vector<int> before;
    int scope;
    std::vector<int> changed;  // entries that end with the bit when nothing fails
    bool reading_fails;
  };
  const Case cases[] = {
      {"Hide, All", kHide, kAttrHidden, {}, 'a', {3, 4, 5, 6, 7}, false},
      {"Hide, All, every 4300h failing", kHide, kAttrHidden, {}, 'a', {}, true},
      {"Protect, All", kProtect, kAttrReadOnly, {}, 'a', {4, 5, 6, 7}, false},
      {"Protect, marks", kProtect, kAttrReadOnly, at_entry(4, {kF9, kF9}), 'm', {4, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sweep sweep;
    sweep.make_tree = make_work_tree;
    sweep.setup = {.start = "work"};
    sweep.keys_before = c.before;
    sweep.keys = {c.scope};
    sweep.unreported = {DosCall::set_attributes, DosCall::get_attributes};
    sweep.command = [&c](Machine& machine) {
      if (c.reading_fails) dos_inject_fault(machine.program.dos, {.call = DosCall::get_attributes, .persistent = true});
      change_attribute(machine.program, static_cast<KeyCode>(c.key));
    };
    sweep.check_files = [&c](const HostTree& tree, Machine& machine, const SweepRun& run) {
      Program& program = machine.program;
      PoolRef table = window_record(program, 1).entries;
      for (int i = 1; i <= 7; ++i) {
        const DirEntry& entry = entry_at(program.pool, table, i);
        uint8_t on_disk = kAttrDirectory;
        if (i >= 3) {
          ASSERT_TRUE(dos_get_attributes(program.dos, (std::string("C:\\WORK\\") + entry.name + "." + entry.extension).c_str(),
                                         on_disk));
        }
        EXPECT_EQ(entry.attribute, on_disk) << "entry " << i;
        bool in_changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
        if (c.scope == 'a' || in_changed) {
          EXPECT_TRUE(shows(program.video, 1 + i, 35, flag_letters(on_disk))) << "entry " << i;
        }
        if (!run.fired && in_changed) {
          EXPECT_TRUE(entry.attribute & c.bit) << "entry " << i;
        }
      }
      // SYS.TXT (stored 0x24) is outside the marks.
      if (c.scope == 'm') {
        EXPECT_EQ(stored_dos_attrib(tree.root / "work/sys.txt"), "0x24");
      }
    };
    if (c.reading_fails) {
      EXPECT_EQ(sweep_faults(sweep, {.call = DosCall::set_attributes}), 8);  // one call per entry, then none fails
      sweep_faults(sweep, {.call = DosCall::set_attributes, .persistent = true});
    } else {
      sweep_every_fault(sweep);
    }
  }
}
