#include "commands/copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "commands/copy_engine.h"
#include "core/keyboard.h"
#include "windows/loading.h"
#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF6 = function_key(6), kF9 = function_key(9), kDown = kKeyDown;
const char kPressAnyKey[] = "  Press any key to continue  ";

// C:\WORK lists . .. SUB A.TXT B.TXT C.TXT (entries 1 to 6; A.TXT 1,000
// bytes, B.TXT 2,000, C.TXT 3,000), D:\SAVE lists . .. OLD.TXT. The program
// starts in C:\WORK with the right window on the notice.
struct CopyRun {
  HostTree c_tree, d_tree;
  std::unique_ptr<Machine> machine;
  bool keep_progress = false;  ///< keep the screens offered during work (HeadlessConsole)
  int64_t d_free = -1;         ///< the free space drive D reports, -1 for the host's

  CopyRun() {
    make_directory_at(c_tree, "WORK/SUB");
    write_file(c_tree, "WORK/A.TXT", byte_pattern(1000, 1));
    write_file(c_tree, "WORK/B.TXT", byte_pattern(2000, 2));
    write_file(c_tree, "WORK/C.TXT", byte_pattern(3000, 3));
    write_file(d_tree, "SAVE/OLD.TXT", "old");
  }
  // Runs the program from the first screen, started in C:\WORK unless told: the keys, then Q.
  void run(std::vector<int> keys, std::vector<DriveMount> mounts = {}, fs::path start = {}) {
    keys.push_back('Q');
    mounts.insert(mounts.begin(), {tree_mount('C', c_tree), tree_mount('D', d_tree, 2048, d_free)});
    machine = machine_with_mounts(mounts, start.empty() ? c_tree.root / "WORK" : start);
    ASSERT_NE(machine, nullptr);
    machine->console.keep_progress_screens = keep_progress;
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  Program& program() { return machine->program; }
  fs::path save(const char* name) const { return d_tree.root / "SAVE" / name; }
  std::vector<std::string> saved() const { return host_names_in(d_tree.root / "SAVE"); }
  // Index of the first screen from `from` on that asks a Copy question; -1 when none does.
  int copy_question(int from = 0) const {
    const std::vector<Snapshot>& screens = machine->console.snapshots;
    for (int i = from; i < static_cast<int>(screens.size()); ++i)
      if (shows(screens[i], 24, 1, "Copy ")) return i;
    return -1;
  }
  // Index of the first screen whose row 24 shows `text` from column 1, its
  // last character just before the cursor; -1 when none does.
  int asked(const std::string& text, int from = 0) const {
    for (int i = find_screen(*machine, 24, text, from); i >= 0; i = find_screen(*machine, 24, text, i + 1)) {
      const Snapshot& screen = machine->console.snapshots[i];
      if (shows(screen, 24, 1, text) && screen.cursor_column == 1 + static_cast<int>(text.size())) return i;
    }
    return -1;
  }
};

// The right window shows D:\SAVE\, the left one is current again.
std::vector<int> with_save(std::vector<int> then) {
  std::vector<int> keys = key_script({kF6, "d:\\save\r", kKeyLeft});
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Marks A.TXT and C.TXT; F9 moves the cursor on, so it ends on C.TXT.
const std::vector<int> kMarkAandC = {kDown, kDown, kDown, kF9, kDown, kF9};

}  // namespace

// Each scope with its question, byte for byte, and what it copies (over a file
// of the same name there); the marks in the source window stay, and a second
// Copy offers "Marked entries" again.
TEST(CopyCommand, EachScopeAsksItsQuestionAndCopiesItsFiles) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string question;
    std::vector<std::string> copied;  // in the order they were copied
    bool b_there = false;             // D:\SAVE\B.TXT is there before
  } cases[] = {
      {"marked", {'c', 'm', 'y'}, "Copy marked files in C:\\WORK\\ to D:\\SAVE\\ ? ", {"A.TXT", "C.TXT"}},
      {"current", {kKeyUp, 'c', 'c', 'Y'}, "Copy C:\\WORK\\B.TXT to D:\\SAVE\\ ? ", {"B.TXT"}},
      {"all", {'C', 'a', 'y'}, "Copy ALL files in C:\\WORK\\ to D:\\SAVE\\ ? ", {"A.TXT", "B.TXT", "C.TXT"}},
      {"all over B.TXT", {'C', 'a', 'y'}, "Copy ALL files in C:\\WORK\\ to D:\\SAVE\\ ? ", {"A.TXT", "B.TXT", "C.TXT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyRun r;
    if (c.b_there) write_file(r.d_tree, "SAVE/B.TXT", "old b");
    std::vector<int> keys = kMarkAandC;
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back('c');  // a second Copy, given up at the scope choice
    keys.push_back(kKeyEsc);
    r.run(with_save(keys));
    EXPECT_GT(r.asked(c.question), 0);
    std::vector<std::string> saved = c.copied;
    saved.push_back("OLD.TXT");
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(r.saved(), saved);
    for (const std::string& name : c.copied)
      EXPECT_EQ(file_bytes(r.save(name.c_str())), file_bytes(r.c_tree.root / "WORK" / name));
    EXPECT_EQ(entry_names(r.program(), window_record(r.program(), 1).entries, kMarked), "A.TXT C.TXT");
    EXPECT_GT(find_screen(*r.machine, 24, "Marked entries", r.asked(c.question)), 0);
    // The other window lists the copies, nothing marked, its cursor on entry 1.
    const DirWindow& right = window_record(r.program(), 2);
    std::string listed = ". .. OLD.TXT";
    for (const std::string& name : c.copied) listed += " " + name;
    EXPECT_EQ(sorted_names(entry_names(r.program(), right.entries)), sorted_names(listed));
    EXPECT_EQ(right.cursor_index, 1);
    EXPECT_EQ(sorted_names(listed_names(last_screen(*r.machine), 2)), sorted_names(listed));
  }
}

// The status line names each file as it is copied, and is wiped with a blank
// for each directory that All passes; a window of directories only copies
// nothing and ends with a blank status line.
TEST(CopyCommand, AllSkipsDirectoriesWithABlankStatus) {
  CopyRun r;
  fs::remove(r.c_tree.root / "WORK" / "A.TXT");
  fs::remove(r.c_tree.root / "WORK" / "B.TXT");
  fs::remove(r.c_tree.root / "WORK" / "C.TXT");
  make_directory_at(r.c_tree, "WORK/TWO");
  r.keep_progress = true;
  r.run(with_save({'c', 'a', 'y'}));
  EXPECT_GT(r.asked("Copy ALL files in C:\\WORK\\ to D:\\SAVE\\ ? "), 0);
  EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
  // The other window's re-read shows the screen once the command has passed every entry.
  const std::vector<Snapshot>& during = r.machine->console.progress_screens;
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(row_text(during.back(), 24), std::string(80, ' '));
}

// With the right window on the notice, the destination is asked for at once
// and there is no question. A typed destination that is the current window's
// own directory is refused and asked again; a typed destination that the
// other window does not show leaves that window as it was.
TEST(CopyCommand, WithNoOtherDirectoryTheDestinationIsTyped) {
  CopyRun r;
  r.run(key_script({kDown, kDown, kDown, 'c', 'c', "c:\\work\r", 'x', "d:\\save\r"}));
  EXPECT_GT(r.asked("Destination path? "), 0);
  EXPECT_GT(find_screen(*r.machine, 24, "Conflicting path"), 0);
  EXPECT_GT(r.asked("Destination path? ", find_screen(*r.machine, 24, "Conflicting path")), 0);
  EXPECT_EQ(r.copy_question(), -1);
  EXPECT_EQ(r.saved(), (std::vector<std::string>{"A.TXT", "OLD.TXT"}));
  EXPECT_EQ(window_record(r.program(), 2).entries, 0u);
  EXPECT_EQ(window_record(r.program(), 2).content, kNotice);
}

// No to the question asks for a destination: Esc there copies nothing, a
// typed one is taken without a further question, and the other window, which
// shows another directory, stays as it was.
TEST(CopyCommand, NoAsksForADestination) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<std::string> saved, elsewhere;
  } cases[] = {
      {"Esc", key_script({'c', 'a', 'n', "d:", kKeyEsc}), {"OLD.TXT"}, {"SAVE"}},
      {"typed", key_script({'c', 'a', 'n', "d:\\\r"}), {"OLD.TXT"}, {"A.TXT", "B.TXT", "C.TXT", "SAVE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyRun r;
    r.run(with_save(c.keys));
    EXPECT_GT(r.asked("Destination path? "), 0);
    EXPECT_EQ(r.saved(), c.saved);
    EXPECT_EQ(host_names_in(r.d_tree.root), c.elsewhere);
    EXPECT_EQ(r.copy_question(r.asked("Destination path? ")), -1);
    EXPECT_EQ(entry_names(r.program(), window_record(r.program(), 2).entries), ". .. OLD.TXT");
  }
}

// A marked file that fails asks whether to go on: N keeps the earlier copies
// and still reads the other window again; Y goes on with the next file.
TEST(CopyCommand, AFailedFileAsksWhetherToGoOn) {
  for (char answer : {'n', 'y'}) {
    SCOPED_TRACE(answer);
    CopyRun r;
    make_directory_at(r.d_tree, "SAVE/B.TXT");  // B.TXT cannot be created
    std::vector<int> keys = {kDown, kDown, kDown, kF9, kF9, kF9, 'c', 'm', 'y', ' ', answer};
    r.run(with_save(keys));
    EXPECT_GT(find_screen(*r.machine, 24, std::string("Cannot create D:\\SAVE\\B.TXT") + kPressAnyKey), 0);
    EXPECT_GT(r.asked("Continue with the next file? "), 0);
    std::string more = answer == 'y' ? " C.TXT" : "";
    EXPECT_EQ(r.saved(), (answer == 'y' ? std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "OLD.TXT"}
                                        : std::vector<std::string>{"A.TXT", "B.TXT", "OLD.TXT"}));
    EXPECT_EQ(sorted_names(entry_names(r.program(), window_record(r.program(), 2).entries)),
              sorted_names(". .. B.TXT OLD.TXT A.TXT" + more));
  }
}

// Current entry on a directory is refused after the scope choice.
TEST(CopyCommand, TheCurrentEntryMayNotBeADirectory) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* shown;
  } cases[] = {
      {"a directory", {kDown, kDown, 'c', 'c', ' '}, "Cannot copy a directory  Press any key to continue  "},
      {"\"..\"", {kDown, 'c', 'C', ' '}, "Cannot copy a directory  Press any key to continue  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyRun r;
    r.run(with_save(c.keys));
    EXPECT_GT(find_screen(*r.machine, 24, c.shown), 0);
    EXPECT_EQ(r.copy_question(), -1);
    EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
  }
}

// A window with no entries, as a root whose files another program removed
// lists when it is read again: Current entry does nothing, All copies nothing.
TEST(CopyCommand, AnEmptyWindowCopiesNothing) {
  for (char scope : {'c', 'a'}) {
    SCOPED_TRACE(scope);
    CopyRun r;
    HostTree lone;
    write_file(lone, "X.TXT", "x");
    r.run(key_script({kF6, "d:\\save\r", kKeyLeft}), {tree_mount('E', lone)}, lone.root);
    Program& program = r.program();
    fs::remove(lone.root / "X.TXT");
    reread_window(program);
    ASSERT_EQ(entry_names(program, window_record(program, 1).entries), "");
    size_t screens = r.machine->console.snapshots.size();
    push_text(r.machine->console, std::string(1, scope) + "y");
    copy_command(program);
    EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
    const std::vector<Snapshot>& shown = r.machine->console.snapshots;
    ASSERT_EQ(shown.size(), screens + (scope == 'a' ? 2 : 1));
    EXPECT_NE(row_text(shown[screens], 24).find("Current entry"), std::string::npos);
    EXPECT_TRUE(scope == 'c' || shows(shown.back(), 24, 1, "Copy ALL files in E:\\ to D:\\SAVE\\ ? "));
  }
}

// The other window is read again only when it shows the destination: its marks
// are cleared, and it is drawn with its cursor on its first entry unless it
// shows the help text, under which its cursor stays where the listing had it;
// otherwise it stays as it was.
TEST(CopyCommand, TheOtherWindowIsReadAgainOnlyWhenItShowsTheDestination) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* marked;
    int cursor;
    uint16_t content;
  } cases[] = {
      {"the destination", {'c', 'a', 'y'}, "", 1, kListing},
      {"the destination under the help text", {function_key(2), 'c', 'a', 'y'}, "", 2, kHelp},
      {"another directory", key_script({'c', 'a', 'n', "d:\\\r"}), "OLD.TXT", 2, kListing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyRun r;
    std::vector<int> keys = key_script({kF6, "d:\\save\r", kDown, kDown, kF9, kKeyUp, kKeyLeft});
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    r.run(keys);
    const DirWindow& right = window_record(r.program(), 2);
    EXPECT_EQ(entry_names(r.program(), right.entries, kMarked), c.marked);
    EXPECT_EQ(right.cursor_index, c.cursor);
    EXPECT_EQ(right.content, c.content);
    EXPECT_EQ(listed_names(last_screen(*r.machine), 2).rfind(". .. ", 0) == 0, c.content == kListing);
  }
}

// Current entry takes no space test: a file larger than the free space goes
// straight to the copy, which fails with no file left behind. A file of 8 MiB
// or more shows its name and percentage as it is copied; a smaller one no status.
TEST(CopyCommand, TheCurrentEntryGoesStraightToTheCopy) {
  CopyRun r;
  r.d_free = 2048;
  r.run(with_save({kDown, kDown, kDown, kDown, kDown, 'c', 'c', 'y', ' '}));
  EXPECT_EQ(find_screen(*r.machine, 24, "insufficient"), -1);
  EXPECT_GT(r.asked(std::string("Error writing D:\\SAVE\\C.TXT") + kPressAnyKey), 0);
  EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});

  for (uint64_t size : {kProgressBytes, uint64_t{1000}}) {
    SCOPED_TRACE(size);
    CopyRun big;
    write_file(big.c_tree, "WORK/ZIP.ISO", byte_pattern(size, 9));
    big.keep_progress = true;
    big.run(with_save({kDown, kDown, kDown, kDown, kDown, kDown, 'c', 'c', 'y'}));
    EXPECT_EQ(file_bytes(big.save("ZIP.ISO")), byte_pattern(size, 9));
    std::vector<std::string> statuses;
    for (const Snapshot& screen : big.machine->console.progress_screens)
      if (shows(screen, 24, 1, "Copying ")) statuses.push_back(row_text(screen, 24, 1, 20));
    if (size < kProgressBytes) {
      EXPECT_EQ(statuses, std::vector<std::string>{});
      continue;
    }
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "Copying ZIP.ISO     ");
    EXPECT_EQ(statuses[1], "Copying ZIP.ISO   0%");
    EXPECT_EQ(statuses.back(), "Copying ZIP.ISO 100%");
  }
}

// On drive B a file that does not fit asks for another disk: yes copies it onto
// whatever disk is then in the drive, no stops the command there.
TEST(CopyCommand, AFullFloppyAsksForAnotherDisk) {
  for (char answer : {'y', 'n'}) {
    SCOPED_TRACE(answer);
    CopyRun r;
    HostTree floppy;
    write_file(floppy, "OLD", "o");
    // 5,000 bytes free in clusters of 2,048: B.TXT (2,000 bytes) passes the
    // space test; then it sees 2K for C.TXT's 4K, and the disk takes its 3,000 bytes.
    std::vector<int> keys = key_script({kF6, "b:\\\r", kKeyLeft, kDown, kDown, kDown, kDown, kF9, kF9, 'c', 'm', 'y',
                                        answer, ' '});
    r.run(keys, {tree_mount('B', floppy, 2048, 5000)});
    EXPECT_GT(r.asked("insufficient space, do you wish to change disk? (Y/N) "), 0);
    EXPECT_EQ(find_screen(*r.machine, 24, "change disk now ") > 0, answer == 'y');
    EXPECT_EQ(host_names_in(floppy.root), (answer == 'y' ? std::vector<std::string>{"B.TXT", "C.TXT", "OLD"}
                                                         : std::vector<std::string>{"B.TXT", "OLD"}));
    EXPECT_EQ(find_screen(*r.machine, 24, "Continue"), -1);
  }
}

TEST(CopyCommand, TheMenuItemRunsIt) {
  CopyRun r;
  r.run(with_save({kDown, kDown, kDown, kKeyTab, kKeyEnter, 'c', 'y'}));
  EXPECT_GT(r.asked("Copy C:\\WORK\\A.TXT to D:\\SAVE\\ ? "), 0);
  EXPECT_EQ(r.saved(), (std::vector<std::string>{"A.TXT", "OLD.TXT"}));
}

namespace {

// A typed destination may name its directories by their host names; the files
// land in that directory under their DOS names.
TEST(CopyCommand, ADestinationTypedAsHostNames) {
  CopyRun r;
  make_directory_at(r.d_tree, "Long Save Dir");
  r.run(with_save(key_script({'c', 'a', 'n', "d:\\long save dir\r"})));
  EXPECT_EQ(host_names_in(r.d_tree.root / "Long Save Dir"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
}

}  // namespace
