#include "commands/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "core/keyboard.h"
#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF6 = function_key(6), kF9 = function_key(9), kDown = kKeyDown;
const char kPressAnyKey[] = "  Press any key to continue  ";

// C:\WORK lists . .. SUB A.TXT H.TXT N.TXT R.TXT S.TXT: A.TXT stores nothing
// (so shows the archive bit), H.TXT is hidden, S.TXT system and R.TXT
// read-only, each with the archive bit; N.TXT has none. D:\SAVE lists . .. OLD.TXT.
struct BackupRun {
  HostTree c_tree, d_tree;
  std::unique_ptr<Machine> machine;
  bool keep_progress = false;
  std::vector<DosFault> faults;  ///< armed before the program starts

  BackupRun() {
    make_directory_at(c_tree, "WORK/SUB");
    write_file(c_tree, "WORK/A.TXT", byte_pattern(1000, 1));
    write_file(c_tree, "WORK/H.TXT", byte_pattern(1100, 2));
    write_file(c_tree, "WORK/N.TXT", byte_pattern(1200, 3));
    write_file(c_tree, "WORK/R.TXT", byte_pattern(1300, 4));
    write_file(c_tree, "WORK/S.TXT", byte_pattern(1400, 5));
    store_dos_attrib(work("H.TXT"), "0x22");
    store_dos_attrib(work("N.TXT"), "0x0");
    store_dos_attrib(work("R.TXT"), "0x21");
    fs::permissions(work("R.TXT"), fs::perms::owner_read | fs::perms::group_read);
    store_dos_attrib(work("S.TXT"), "0x24");
    write_file(d_tree, "SAVE/OLD.TXT", "old");
  }
  // Runs the program from the first screen in C:\WORK: the keys, then Q.
  void run(std::vector<int> keys, std::vector<DriveMount> mounts = {}) { run_with(keys, nullptr, mounts); }
  // As run, with `before_key` called at each key wait.
  void run_with(std::vector<int> keys, std::function<void()> before_key, std::vector<DriveMount> mounts = {}) {
    keys.push_back('Q');
    mounts.insert(mounts.begin(), {tree_mount('C', c_tree), tree_mount('D', d_tree)});
    machine = machine_with_mounts(mounts, c_tree.root / "WORK");
    ASSERT_NE(machine, nullptr);
    machine->console.before_key = before_key;
    machine->console.keep_progress_screens = keep_progress;
    for (const DosFault& fault : faults) dos_inject_fault(machine->program.dos, fault);
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  Program& program() { return machine->program; }
  fs::path work(const char* name) const { return c_tree.root / "WORK" / name; }
  std::vector<std::string> saved() const { return host_names_in(d_tree.root / "SAVE"); }
  // The status texts shown during work, in order, each once.
  std::vector<std::string> statuses() const {
    std::vector<std::string> texts;
    for (const Snapshot& screen : machine->console.progress_screens) {
      std::string text = row_text(screen, 24, 1, 30);
      if (text.rfind("Backing up ", 0) == 0 && (texts.empty() || texts.back() != text)) texts.push_back(text);
    }
    return texts;
  }
  std::string attributes_of(const char* dos_path) {
    uint8_t attributes = 0;
    if (!dos_get_attributes(program().dos, dos_path, attributes)) return "none";
    return std::to_string(attributes);
  }
};

// The right window shows D:\SAVE\, the left one is current again.
std::vector<int> with_save(std::vector<int> then) {
  std::vector<int> keys = key_script({kF6, "d:\\save\r", kKeyLeft});
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// C:\WORK holds F0, F1, ... (`files` of them, 100 bytes each, all with the
// archive bit), the right window shows the empty C:\SAVE.
std::unique_ptr<Machine> numbered_files_machine(HostTree& tree, int files) {
  for (int i = 0; i < files; ++i) write_file(tree, "WORK/F" + std::to_string(i), byte_pattern(100, i));
  make_directory_at(tree, "SAVE");
  return program_machine(tree, RunSetup{.start = "WORK", .second = (tree.root / "SAVE").string()});
}

std::string padded(const std::string& text) { return text + std::string(30 - text.size(), ' '); }

}  // namespace

// The files with the archive bit are copied as normal files; each source keeps
// its read-only, hidden and system bits and loses only the archive bit, on disk
// and in its entry. A second Backup copies nothing and shows no status.
TEST(BackupCommand, CopiesTheArchivedFilesAndClearsTheirBit) {
  BackupRun r;
  r.keep_progress = true;
  r.run(with_save({kDown, kDown, kDown, kF9, 'b', 'y', 'b', 'Y'}));
  EXPECT_TRUE(shows(r.machine->console.snapshots[find_screen(*r.machine, 24, "Backup C:")], 24, 1,
                    "Backup C:\\WORK\\ to D:\\SAVE\\ ? "));
  EXPECT_EQ(r.saved(), (std::vector<std::string>{"A.TXT", "H.TXT", "OLD.TXT", "R.TXT", "S.TXT"}));
  for (const char* name : {"A.TXT", "H.TXT", "R.TXT", "S.TXT"}) {
    EXPECT_EQ(file_bytes(r.d_tree.root / "SAVE" / name), file_bytes(r.work(name))) << name;
    EXPECT_EQ(r.attributes_of((std::string("D:\\SAVE\\") + name).c_str()), "32") << name;
  }
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{padded("Backing up A.TXT"), padded("Backing up H.TXT"),
                                                    padded("Backing up R.TXT"), padded("Backing up S.TXT")}));
  struct Source {
    const char* name;
    uint8_t attribute;
  } sources[] = {{"A.TXT", 0x00}, {"H.TXT", 0x02}, {"N.TXT", 0x00}, {"R.TXT", 0x01}, {"S.TXT", 0x04}};
  DirWindow& left = window_record(r.program(), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entry_at(r.program().pool, left.entries, 4 + i).attribute, sources[i].attribute) << sources[i].name;
    EXPECT_EQ(r.attributes_of((std::string("C:\\WORK\\") + sources[i].name).c_str()),
              std::to_string(sources[i].attribute))
        << sources[i].name;
  }
  EXPECT_EQ((fs::status(r.work("R.TXT")).permissions() & fs::perms::owner_write), fs::perms::none);
  // Marks play no part: A.TXT's stays.
  EXPECT_EQ(entry_names(r.program(), left.entries, kMarked), "A.TXT");
  // The other window shows the copies.
  EXPECT_EQ(count_entries(r.program().pool, window_record(r.program(), 2).entries), 7);
}

// With no file flagged, nothing is copied and no status shown; the other
// window is still read again (its mark goes).
TEST(BackupCommand, WithNothingFlaggedNothingIsCopied) {
  BackupRun r;
  for (const char* name : {"A.TXT", "H.TXT", "S.TXT"}) store_dos_attrib(r.work(name), "0x0");
  store_dos_attrib(r.work("R.TXT"), "0x1");
  r.keep_progress = true;
  r.run(key_script({kF6, "d:\\save\r", kDown, kDown, kF9, kKeyLeft, 'b', 'y'}));
  EXPECT_EQ(r.statuses(), std::vector<std::string>{});
  EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(entry_names(r.program(), window_record(r.program(), 2).entries, kMarked), "");
}

// When DOS refuses to clear the bit, the entry shows what the disk holds.
TEST(BackupCommand, ARefusedAttributeChangeLeavesWhatTheDiskHolds) {
  BackupRun r;
  r.faults = {{.call = DosCall::set_attributes, .nth = 2}};
  r.run(with_save({'b', 'y'}));
  DirWindow& left = window_record(r.program(), 1);
  EXPECT_EQ(entry_at(r.program().pool, left.entries, 4).attribute, 0x00);  // A.TXT
  EXPECT_EQ(entry_at(r.program().pool, left.entries, 5).attribute, 0x22);  // H.TXT, still flagged on disk
  EXPECT_EQ(stored_dos_attrib(r.work("H.TXT")), "0x22");
  EXPECT_EQ(r.saved().size(), 5u);
}

// A file changed by another program after a Backup shows the archive bit
// again, so the next Backup copies exactly that file.
TEST(BackupCommand, AFileChangedByAnotherProgramIsBackedUpAgain) {
  BackupRun r;
  r.run(with_save({'b', 'y'}));
  ASSERT_EQ(r.saved().size(), 5u);
  std::ofstream(r.work("H.TXT"), std::ios::app) << "more";
  fs::remove(r.d_tree.root / "SAVE" / "A.TXT");
  r.keep_progress = true;
  r.run(with_save({'b', 'y'}));
  EXPECT_EQ(r.statuses(), std::vector<std::string>{padded("Backing up H.TXT")});
  EXPECT_EQ(file_bytes(r.d_tree.root / "SAVE" / "H.TXT"), file_bytes(r.work("H.TXT")));
  EXPECT_FALSE(fs::exists(r.d_tree.root / "SAVE" / "A.TXT"));
}

// Backup reads each entry's attributes when it comes to it: a file another
// program changed after the listing is backed up, and a read-only bit another
// program set meanwhile stays set when the archive bit is cleared. The window
// is not read again: a file made after the listing is not seen.
TEST(BackupCommand, TheBitsAreReadWhenTheBackupRuns) {
  BackupRun r;
  r.run(with_save({'b', 'y'}));
  ASSERT_EQ(r.saved().size(), 5u);
  std::ofstream(r.work("H.TXT"), std::ios::app) << "more";  // flagged again when the next listing is read
  bool changed = false;
  auto change_behind_the_listing = [&] {
    if (changed || row_text(r.machine->program.video, 24).find("Backup C:") == std::string::npos) return;
    changed = true;
    fs::permissions(r.work("H.TXT"), fs::perms::owner_read | fs::perms::group_read);
    std::ofstream(r.work("S.TXT"), std::ios::app) << "more";
    write_file(r.c_tree, "WORK/NEW.TXT", "new");
  };
  r.keep_progress = true;
  r.run_with(with_save({'b', 'y'}), change_behind_the_listing);
  ASSERT_TRUE(changed);
  EXPECT_EQ(r.statuses(), (std::vector<std::string>{padded("Backing up H.TXT"), padded("Backing up S.TXT")}));
  for (const char* name : {"H.TXT", "S.TXT"})
    EXPECT_TRUE(file_bytes(r.d_tree.root / "SAVE" / name) == file_bytes(r.work(name))) << name;
  EXPECT_FALSE(fs::exists(r.d_tree.root / "SAVE" / "NEW.TXT"));
  EXPECT_EQ(r.attributes_of("C:\\WORK\\H.TXT"), "3");  // hidden and now read-only, no longer archive
  EXPECT_EQ(r.attributes_of("C:\\WORK\\S.TXT"), "4");
  EXPECT_EQ((fs::status(r.work("H.TXT")).permissions() & fs::perms::owner_write), fs::perms::none);
  DirWindow& left = window_record(r.program(), 1);
  EXPECT_EQ(entry_at(r.program().pool, left.entries, 5).attribute, kAttrHidden | kAttrReadOnly);  // H.TXT
  EXPECT_EQ(entry_names(r.program(), left.entries), ". .. SUB A.TXT H.TXT N.TXT R.TXT S.TXT");
}

// A directory with the archive bit is taken as a file: its open fails and the
// Backup ends there, with no question whether to go on.
TEST(BackupCommand, ADirectoryWithTheArchiveBitAbortsIt) {
  BackupRun r;
  store_dos_attrib(r.work("SUB"), "0x30");
  r.run(with_save({'b', 'y', ' ', ' '}));
  int cannot = find_screen(*r.machine, 24, std::string("Cannot open C:\\WORK\\SUB.") + kPressAnyKey);
  ASSERT_GT(cannot, 0);
  EXPECT_GT(find_screen(*r.machine, 24, std::string("Backup operation aborted") + kPressAnyKey, cannot), cannot);
  EXPECT_EQ(find_screen(*r.machine, 24, "Continue"), -1);
  EXPECT_EQ(r.saved(), std::vector<std::string>{"OLD.TXT"});
}

// A failed copy ends the Backup: the files before it are copied and their bits
// cleared, the failed one and those after it keep theirs.
TEST(BackupCommand, TheFirstFailedFileEndsIt) {
  BackupRun r;
  make_directory_at(r.d_tree, "SAVE/R.TXT");
  r.run(with_save({'b', 'y', ' ', ' '}));
  EXPECT_GT(find_screen(*r.machine, 24, std::string("Cannot create D:\\SAVE\\R.TXT") + kPressAnyKey), 0);
  EXPECT_GT(find_screen(*r.machine, 24, std::string("Backup operation aborted") + kPressAnyKey), 0);
  EXPECT_EQ(r.saved(), (std::vector<std::string>{"A.TXT", "H.TXT", "OLD.TXT", "R.TXT"}));
  EXPECT_EQ(stored_dos_attrib(r.work("A.TXT")), "0x0");
  EXPECT_EQ(stored_dos_attrib(r.work("R.TXT")), "0x21");
  EXPECT_EQ(stored_dos_attrib(r.work("S.TXT")), "0x24");
}

// Entries that can never be opened carry no archive bit, so Backup passes over them.
TEST(BackupCommand, EntriesThatAreNeverOpenedArePassedOver) {
  BackupRun r;
  make_fifo(r.c_tree, "WORK/PIPE");
  fs::create_symlink("nowhere", r.work("GONE"));
  r.run(with_save({'b', 'y'}));
  EXPECT_EQ(find_screen(*r.machine, 24, "Cannot open"), -1);
  EXPECT_EQ(r.saved(), (std::vector<std::string>{"A.TXT", "H.TXT", "OLD.TXT", "R.TXT", "S.TXT"}));
}

// The destination: typed at once with no directory in the other window; any
// key but Y to the question asks for one, where Esc ends the command.
TEST(BackupCommand, TheDestinationIsConfirmedOrTyped) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    bool question;
    std::vector<std::string> saved, root;
  } cases[] = {
      {"no other directory", key_script({'b', "d:\\save\r"}), false,
       {"A.TXT", "H.TXT", "OLD.TXT", "R.TXT", "S.TXT"}, {"SAVE"}},
      {"another key, then Esc", with_save(key_script({'b', 'n', "d:", kKeyEsc})), true, {"OLD.TXT"}, {"SAVE"}},
      {"another key, then a path", with_save(key_script({'b', kKeyEnter, "d:\\\r"})), true, {"OLD.TXT"},
       {"A.TXT", "H.TXT", "R.TXT", "S.TXT", "SAVE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupRun r;
    r.run(c.keys);
    EXPECT_EQ(find_screen(*r.machine, 24, "Backup C:") > 0, c.question);
    EXPECT_GT(find_screen(*r.machine, 24, "Destination path? "), 0);
    EXPECT_EQ(r.saved(), c.saved);
    EXPECT_EQ(host_names_in(r.d_tree.root), c.root);
  }
}

// Backing up to a floppy that fills asks for another disk, and again whenever
// the disk in the drive fills; declining stops the Backup with the rest still
// flagged.
TEST(BackupCommand, AFullFloppyAsksForAnotherDiskEachTime) {
  struct Case {
    std::vector<int> answers;
    int questions;
    std::vector<std::string> floppy;
  } cases[] = {
      {{'n'}, 1, {"OLD"}},
      {{'y', ' ', 'n'}, 2, {"A.TXT", "OLD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.questions);
    BackupRun r;
    HostTree floppy;
    write_file(floppy, "OLD", "o");
    // 1,020 bytes free in clusters of 512: one cluster for A.TXT's two, though
    // its 1,000 bytes fit; then none for H.TXT.
    std::vector<int> keys = key_script({kF6, "b:\\\r", kKeyLeft, 'b', 'y'});
    keys.insert(keys.end(), c.answers.begin(), c.answers.end());
    r.run(keys, {tree_mount('B', floppy, 512, 1020)});
    const std::string question = "insufficient space, do you wish to change disk? (Y/N) ";
    int asked = 0;
    for (int i = find_screen(*r.machine, 24, question); i >= 0; i = find_screen(*r.machine, 24, question, i + 1)) ++asked;
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(host_names_in(floppy.root), c.floppy);
    EXPECT_EQ(stored_dos_attrib(r.work("A.TXT")), c.questions == 2 ? "0x0" : "");
    EXPECT_EQ(stored_dos_attrib(r.work("H.TXT")), "0x22");
    EXPECT_EQ(find_screen(*r.machine, 24, "Backup operation aborted"), -1);
  }
}

TEST(BackupCommand, TheKeyAndTheMenuItemRunIt) {
  for (std::vector<int> keys : {std::vector<int>{'B', 'y'}, std::vector<int>{kKeyTab, kKeyTab, kKeyTab, kKeyEnter, 'y'}}) {
    BackupRun r;
    r.run(with_save(keys));
    EXPECT_EQ(r.saved().size(), 5u);
  }
}

// The copies reach the disk under their names before any archive bit is
// cleared: each copy's data is synced before it is named, and the directory
// once for up to 100 copies (100 data syncs, then the directory's). A
// directory sync that fails clears no bit of its batch and ends the Backup
// with its message; every copy made stays whole, and the bits of an earlier
// batch stay cleared.
TEST(BackupCommand, AFailedDirectorySyncClearsNoBitOfItsBatch) {
  struct Case {
    const char* what;
    uint32_t failing_sync;
    size_t copied, cleared;
  } cases[] = {
      {"the first batch's", 101, 100, 0},
      {"the second batch's", 152, 150, 100},
      {"none", 0, 150, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTree tree;
    auto machine = numbered_files_machine(tree, 150);
    ASSERT_NE(machine, nullptr);
    DosServices& dos = machine->program.dos;
    if (c.failing_sync != 0) dos_inject_host_fault(dos, {.call = HostCall::sync, .nth = c.failing_sync});
    ASSERT_EQ(run_keys(*machine, {'b', 'y', ' ', 'Q'}), 0);
    EXPECT_EQ(find_screen(*machine, 24, waiting("Backup operation aborted")) > 0, c.failing_sync != 0);
    if (c.failing_sync != 0) {
      EXPECT_EQ(dos_host_faults_fired(dos, HostCall::sync), 1u);
      EXPECT_EQ(dos_last_host_failure(dos).host_call, "fsync");
    }
    EXPECT_EQ(host_names_in(tree.root / "SAVE").size(), c.copied);
    size_t cleared = 0;
    for (int i = 0; i < 150; ++i) {
      std::string name = "F" + std::to_string(i);
      bool copied = fs::exists(tree.root / "SAVE" / name);
      if (copied) {
        EXPECT_EQ(file_bytes(tree.root / "SAVE" / name), byte_pattern(100, i)) << name;
      }
      if (stored_dos_attrib(tree.root / "WORK" / name) == "0x0") {
        EXPECT_TRUE(copied) << name << " lost its bit without a copy";
        ++cleared;
      }
    }
    EXPECT_EQ(cleared, c.cleared);
  }
}

// Ctrl-C ends a Backup and the program, but first the copies made lose their
// sources' bits, after their directory's sync; the files not yet copied keep
// theirs.
TEST(BackupCommand, CtrlCClearsTheBitsOfTheCopiesMadeBeforeItEnds) {
  HostTree tree;
  auto machine = numbered_files_machine(tree, 5);
  ASSERT_NE(machine, nullptr);
  DosServices& dos = machine->program.dos;
  // Ctrl-C arrives as the third copy is named, and is seen at the next DOS call.
  dos_inject_host_fault(dos, {.call = HostCall::link, .nth = 3, .interrupt = true});
  uint32_t syncs = dos_host_calls(dos, HostCall::sync);
  EXPECT_EQ(run_keys(*machine, {'b', 'y'}), 130);
  EXPECT_EQ(dos_host_calls(dos, HostCall::sync), syncs + 4);  // three copies' data, then their directory
  EXPECT_EQ(host_names_in(tree.root / "SAVE"), (std::vector<std::string>{"F0", "F1", "F2"}));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(stored_dos_attrib(tree.root / "WORK" / ("F" + std::to_string(i))), i < 3 ? "0x0" : "") << i;
}

// Large copies end a batch once they pass 64 MiB, so that a power cut has few
// bytes copied again: of three files of 40 MiB (sparse, quick to copy), the
// first two are one batch and the third another, whose failed directory sync
// leaves only its own bit set.
TEST(BackupCommand, ABatchEndsOnceItsCopiesPass64MiB) {
  HostTree tree;
  for (const char* name : {"A", "B", "C"}) {
    write_file(tree, std::string("WORK/") + name, "");
    fs::resize_file(tree.root / "WORK" / name, 40u << 20);
  }
  make_directory_at(tree, "SAVE");
  auto machine = program_machine(tree, RunSetup{.start = "WORK", .second = (tree.root / "SAVE").string(), .host_free = true});
  ASSERT_NE(machine, nullptr);
  // A's and B's data, their directory, C's data, then its directory.
  dos_inject_host_fault(machine->program.dos, {.call = HostCall::sync, .nth = 5});
  ASSERT_EQ(run_keys(*machine, {'b', 'y', ' ', 'Q'}), 0);
  EXPECT_EQ(dos_last_host_failure(machine->program.dos).host_call, "fsync");
  EXPECT_EQ(host_names_in(tree.root / "SAVE"), (std::vector<std::string>{"A", "B", "C"}));
  for (const char* name : {"A", "B", "C"})
    EXPECT_EQ(stored_dos_attrib(tree.root / "WORK" / name), name[0] == 'C' ? "" : "0x0") << name;
}
