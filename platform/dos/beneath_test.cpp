#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/keyboard.h"
#include "platform/dos/dos_fixture.h"
#include "testing/harness.h"

namespace {

// Every entry below `root` with its size, mode, modification time and bytes.
std::string outside_state(const std::string& root) {
  std::string state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st;
    lstat(entry.path().c_str(), &st);
    state += entry.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
             (S_ISREG(st.st_mode) ? read_host_file(entry.path()) : "") + "\n";
  }
  return state;
}

std::string numbered(const char* form, int i) {
  char name[32];
  std::snprintf(name, sizeof name, form, i);
  return name;
}

// A drive whose directory SUB holds the same names as a directory outside
// it, and a link LINK inside the drive to that outside directory.
struct RacedDrive {
  static constexpr int kFiles = 40;
  TempDir host;
  std::string drive = host.path + "/drive";
  std::string outside = host.path + "/outside";
  RacedDrive() {
    mkdir(drive.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    mkdir((drive + "/SUB").c_str(), 0755);
    for (int i = 0; i < kFiles; ++i) {
      write_host_file(drive + "/SUB/" + numbered("F%02d.TXT", i), "inside");
      write_host_file(outside + "/" + numbered("F%02d.TXT", i), "outside");
      write_host_file(drive + "/" + numbered("M%02d.TXT", i), "moved");
    }
    symlink(outside.c_str(), (drive + "/LINK").c_str());
  }
};

// Exchanges `a` and `b` in a loop until killed, as another program could.
pid_t start_exchanging(const std::string& a, const std::string& b) {
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left running by a test that dies
    if (getppid() != parent) _exit(0);
    for (;;) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
  return child;
}

void stop(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}

// A machine on the raced drive, and another program exchanging SUB and LINK
// from the moment the outside directory's state was taken until stopped.
struct RacedMachine {
  std::unique_ptr<DosMachine> machine;
  std::string before;
  pid_t racer = 0;
  explicit RacedMachine(const RacedDrive& tree)
      : machine(start_machine(drive_config(tree.drive))), before(outside_state(tree.outside)) {
    if (machine != nullptr) racer = start_exchanging(tree.drive + "/SUB", tree.drive + "/LINK");
  }
  ~RacedMachine() { stop_racing(); }
  void stop_racing() {
    if (racer > 0) stop(racer);
    racer = 0;
  }
};

// After the race: SUB back in its place where the last exchange left the link there.
bool put_back(const RacedDrive& tree) {
  struct stat st;
  if (lstat((tree.drive + "/SUB").c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  return renameat2(AT_FDCWD, (tree.drive + "/SUB").c_str(), AT_FDCWD, (tree.drive + "/LINK").c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

// While another program exchanges a directory of the drive with a link to a
// directory outside it, deletes, copies, moves and new directories in it
// (what Delete of All, Copy of All, Move and F10 do there) act inside the
// drive or fail: no entry outside is ever touched.
TEST(DriveBoundary, ADirectoryExchangedWithALinkOutsideTouchesNothingOutside) {
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    RacedDrive tree;
    RacedMachine race(tree);
    ASSERT_NE(race.machine, nullptr);
    ASSERT_GT(race.racer, 0);
    DosServices& dos = race.machine->dos;
    int acted = 0;
    for (int i = 0; i < RacedDrive::kFiles; ++i) {
      std::string name = numbered("F%02d.TXT", i);
      acted += dos_delete(dos, ("C:\\SUB\\" + name).c_str());
      uint16_t handle = 0;
      if (dos_create(dos, ("C:\\SUB\\" + numbered("N%02d.TXT", i)).c_str(), 0x20, handle)) {
        uint16_t moved = 0;
        dos_write(dos, handle, "copied", 6, moved);
        acted += dos_close(dos, handle);
      }
      if (dos_create(dos, ("C:\\SUB\\" + name).c_str(), 0x20, handle)) {  // over a file, where it is still there
        uint16_t moved = 0;
        dos_write(dos, handle, "replaced", 8, moved);
        acted += dos_close(dos, handle);
      }
      acted += dos_rename(dos, ("C:\\" + numbered("M%02d.TXT", i)).c_str(), ("C:\\SUB\\" + numbered("M%02d.TXT", i)).c_str());
      acted += dos_make_directory(dos, ("C:\\SUB\\" + numbered("D%02d", i)).c_str());
      uint8_t attributes = 0;
      if (dos_get_attributes(dos, ("C:\\SUB\\" + name).c_str(), attributes))
        acted += dos_set_attributes(dos, ("C:\\SUB\\" + name).c_str(), kAttrReadOnly);
    }
    race.stop_racing();
    EXPECT_EQ(outside_state(tree.outside), race.before) << acted << " calls went through";
    // The race over, the directory in its place again: calls reach it as before.
    ASSERT_TRUE(put_back(tree));
    EXPECT_TRUE(dos_make_directory(dos, "C:\\SUB\\AFTER"));
    EXPECT_TRUE(host_exists(tree.drive + "/SUB/AFTER"));
  }
}

// The same race under the whole program: the window lists SUB, then the
// exchanging starts and the command's keys run (each failure's message and
// question answered by Esc and Y, which the main loop takes as no command).
// Each command acts on SUB's entries in some runs and on nothing outside in
// any, and the program ends by its Q.
TEST(DriveBoundary, CommandsRunInADirectoryExchangedWithALinkTouchNothingOutside) {
  constexpr int kF6 = function_key(6), kF10 = function_key(10);
  struct Case {
    const char* command;
    const char* start;            // below the drive's root
    std::vector<int> before_race;  // the other window's directory, the cursor on a file
    std::vector<int> keys;
  };
  std::vector<int> directories;  // ten F10 directories, each failure's message answered
  for (int i = 0; i < 10; ++i) {
    for (int key : key_script({kF10, numbered("N%02d\r", i).c_str(), kKeyEsc})) directories.push_back(key);
  }
  const Case cases[] = {
      {"Delete of All in SUB", "/SUB", {kKeyDown, kKeyDown}, {'D', 'A', 'Y'}},
      {"Copy of All into SUB", "", key_script({kF6, "c:\\sub\r", kKeyLeft}), {'C', 'A', 'Y'}},
      {"Move of All out of SUB", "/SUB", key_script({kF6, "c:\\\r", kKeyLeft}), {'M', 'A', 'Y'}},
      {"F10 in SUB", "/SUB", {}, directories},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    int acted = 0;
    for (int run = 0; run < 8; ++run) {
      SCOPED_TRACE(run);
      RacedDrive tree;
      std::vector<std::string> sub_before = host_names(tree.drive + "/SUB");
      std::string before = outside_state(tree.outside);
      DriveMount drive;
      drive.host_dir = tree.drive;
      auto machine = machine_with_mounts({drive}, tree.drive + c.start);
      ASSERT_NE(machine, nullptr);
      std::vector<int> keys = c.before_race;
      keys.insert(keys.end(), c.keys.begin(), c.keys.end());
      for (int i = 0; i < RacedDrive::kFiles + 5; ++i) keys.insert(keys.end(), {kKeyEsc, 'Y'});
      keys.insert(keys.end(), {kKeyEsc, kKeyEsc, kKeyEsc, 'Q'});
      pid_t racer = 0;
      machine->console.before_key = [&] {
        if (racer == 0 && machine->console.keys_read == c.before_race.size())
          racer = start_exchanging(tree.drive + "/SUB", tree.drive + "/LINK");
      };
      int status = run_keys(*machine, keys);
      if (racer > 0) stop(racer);
      ASSERT_GT(racer, 0) << "the exchanging never started";
      EXPECT_EQ(status, 0) << "the program did not end by its Q";
      EXPECT_EQ(outside_state(tree.outside), before);
      ASSERT_TRUE(put_back(tree));
      acted += host_names(tree.drive + "/SUB") != sub_before;
    }
    EXPECT_GT(acted, 0) << "the command changed SUB in no run";
  }
}

// The calls that look before they act, or only look, look at the entry
// reached beneath the root, which the act then acts on. Inside and outside hold
// files of the same names whose attributes differ: inside, the even ones are
// read-only by their stored bit; outside, every one is a system file of its
// own mode, the odd ones read-only too. Calls in a run (a key looked at
// between files, as a command over many files does) while the directory is
// exchanged: 4300h never gives an outside file's attributes, 3Dh never opens an
// inside read-only file for writing, 3Ch never replaces one, 41h never deletes
// one, no replace takes an outside file's mode, and nothing outside changes.
TEST(DriveBoundary, LooksDuringTheExchangeSeeOnlyTheEntriesInside) {
  constexpr mode_t kOutsideMode = 0604;
  auto stored = [](const std::string& path, const char* value) {
    return setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value) + 1, 0) == 0;
  };
  int looked = 0, removed = 0;
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    RacedDrive tree;
    for (int i = 0; i < RacedDrive::kFiles; ++i) {
      std::string name = numbered("F%02d.TXT", i);
      if (i % 2 == 0 && !stored(tree.drive + "/SUB/" + name, "0x1")) GTEST_SKIP() << "no user extended attributes here";
      ASSERT_TRUE(stored(tree.outside + "/" + name, i % 2 == 0 ? "0x4" : "0x5"));
      ASSERT_EQ(chmod((tree.outside + "/" + name).c_str(), kOutsideMode), 0);
    }
    RacedMachine race(tree);
    ASSERT_NE(race.machine, nullptr);
    ASSERT_GT(race.racer, 0);
    DosServices& dos = race.machine->dos;
    int outside_attributes = 0, opened_read_only = 0;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < RacedDrive::kFiles; ++i) {
        std::string path = "C:\\SUB\\" + numbered("F%02d.TXT", i);
        dos_key_waiting(dos);
        uint8_t attributes = 0;
        if (dos_get_attributes(dos, path.c_str(), attributes)) {
          ++looked;
          outside_attributes += (attributes & kAttrSystem) != 0;
        }
        uint16_t handle = 0;
        if (dos_open(dos, path.c_str(), 2, handle)) {
          opened_read_only += i % 2 == 0;
          dos_close(dos, handle);
        }
        if (dos_create(dos, path.c_str(), 0x20, handle)) {
          uint16_t moved = 0;
          dos_write(dos, handle, "replaced", 8, moved);
          dos_close(dos, handle);
        }
        if (round == 2) removed += dos_delete(dos, path.c_str());
      }
    }
    race.stop_racing();
    EXPECT_EQ(outside_attributes, 0) << "4300h gave an outside file's attributes";
    EXPECT_EQ(opened_read_only, 0) << "3Dh opened an inside read-only file for writing";
    EXPECT_EQ(outside_state(tree.outside), race.before);
    ASSERT_TRUE(put_back(tree));
    int replaced = 0, deleted = 0, outside_modes = 0;
    for (int i = 0; i < RacedDrive::kFiles; i += 2) {
      std::string file = tree.drive + "/SUB/" + numbered("F%02d.TXT", i);
      replaced += read_host_file(file) == "replaced";
      deleted += !host_exists(file);
    }
    for (const std::string& name : host_names(tree.drive + "/SUB")) {
      struct stat st;
      outside_modes += lstat((tree.drive + "/SUB/" + name).c_str(), &st) == 0 && (st.st_mode & 07777) == kOutsideMode;
    }
    EXPECT_EQ(replaced, 0) << "3Ch replaced inside read-only files";
    EXPECT_EQ(deleted, 0) << "41h deleted inside read-only files";
    EXPECT_EQ(outside_modes, 0) << "replaces took the mode of the file outside";
  }
  EXPECT_GT(looked, 0) << "4300h never reached a file";
  EXPECT_GT(removed, 0) << "41h never deleted a file";
}

// A listing of that directory meanwhile shows its own names or fails: never
// the names of the directory outside, which the link would lead a reading by
// path to.
TEST(DriveBoundary, AListingDuringTheExchangeNeverShowsTheNamesOutside) {
  RacedDrive tree;
  write_host_file(tree.outside + "/OUTSIDE.TXT", "outside");
  auto machine = start_machine(drive_config(tree.drive));
  ASSERT_NE(machine, nullptr);
  DosServices& dos = machine->dos;
  pid_t racer = start_exchanging(tree.drive + "/SUB", tree.drive + "/LINK");
  ASSERT_GT(racer, 0);
  int listings = 0, leaks = 0;
  for (int i = 0; i < 2000; ++i) {
    for (bool more = dos_find_first(dos, "C:\\SUB\\*.*", 0x16); more; more = dos_find_next(dos)) {
      listings += std::strcmp(reinterpret_cast<const char*>(machine->area + kFindName), ".") == 0;
      leaks += std::strcmp(reinterpret_cast<const char*>(machine->area + kFindName), "OUTSIDE.TXT") == 0;
    }
  }
  stop(racer);
  EXPECT_EQ(leaks, 0) << "of " << listings << " listings";
  ASSERT_TRUE(put_back(tree));
  EXPECT_TRUE(dos_find_first(dos, "C:\\SUB\\*.*", 0x16)) << "the directory is listed again once the race is over";
}

// A drive's root renamed away and replaced by a link to another directory
// while the program runs: no call reaches through it, and nothing there is
// touched; a root that is gone is refused the same way.
TEST(DriveBoundary, ARootSwappedForALinkIsRefused) {
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "replaced by a link" : "gone");
    TempDir host;
    std::string drive = host.path + "/drive", outside = host.path + "/outside";
    mkdir(drive.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    for (const char* name : {"A.TXT", "B.TXT"}) {
      write_host_file(drive + "/" + name, "inside");
      write_host_file(outside + "/" + name, "outside");
    }
    mkdir((outside + "/SUB").c_str(), 0755);
    auto machine = start_machine(drive_config(drive));
    ASSERT_NE(machine, nullptr);
    DosServices& dos = machine->dos;
    ASSERT_TRUE(dos_find_first(dos, "C:\\*.*", 0x16));
    ASSERT_EQ(rename(drive.c_str(), (host.path + "/away").c_str()), 0);
    if (link) {
      ASSERT_EQ(symlink(outside.c_str(), drive.c_str()), 0);
    }
    std::string before = outside_state(outside);
    uint16_t handle = 0;
    uint8_t attributes = 0;
    EXPECT_FALSE(dos_find_first(dos, "C:\\*.*", 0x16));
    EXPECT_FALSE(dos_delete(dos, "C:\\A.TXT"));
    EXPECT_FALSE(dos_create(dos, "C:\\B.TXT", 0x20, handle));
    EXPECT_FALSE(dos_create(dos, "C:\\NEW.TXT", 0x20, handle));
    EXPECT_FALSE(dos_open(dos, "C:\\A.TXT", 0, handle));
    EXPECT_FALSE(dos_make_directory(dos, "C:\\DIR"));
    EXPECT_FALSE(dos_remove_directory(dos, "C:\\SUB"));
    EXPECT_FALSE(dos_rename(dos, "C:\\A.TXT", "C:\\C.TXT"));
    EXPECT_FALSE(dos_get_attributes(dos, "C:\\A.TXT", attributes));
    EXPECT_FALSE(dos_set_attributes(dos, "C:\\A.TXT", kAttrReadOnly));
    EXPECT_FALSE(dos_change_directory(dos, "C:\\SUB"));
    EXPECT_EQ(outside_state(outside), before);
    EXPECT_EQ(read_host_file(host.path + "/away/A.TXT"), "inside");
  }
}
