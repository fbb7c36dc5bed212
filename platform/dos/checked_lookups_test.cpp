#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"

namespace {

// The looks at a drive's directories by path that the host call table sees:
// the checks of the root itself (not following links) and every other stat
// of the root or of its directories SUB and DST.
struct Looks {
  std::string root;
  int root_checks = 0;
  int directory_looks = 0;
};
Looks* counted = nullptr;

int counting_fstatat(int dir, const char* path, struct stat* st, int flags) {
  std::string named = path;
  if (dir == AT_FDCWD && named == counted->root && (flags & AT_SYMLINK_NOFOLLOW) != 0) ++counted->root_checks;
  else if (dir == AT_FDCWD && (named == counted->root || named == counted->root + "/SUB" || named == counted->root + "/DST"))
    ++counted->directory_looks;
  return system_host_calls().fstatat(dir, path, st, flags);
}

struct CountedDrive {
  TempDir host;
  Looks looks;
  std::unique_ptr<DosMachine> machine;
  CountedDrive() {
    mkdir((host.path + "/SUB").c_str(), 0755);
    mkdir((host.path + "/DST").c_str(), 0755);
    for (int i = 0; i < 8; ++i) write_host_file(host.path + "/SUB/F" + std::to_string(i) + ".TXT", "file");
    machine = start_machine(drive_config(host.path));
    looks.root = host.path;
    counted = &looks;
    if (machine != nullptr) machine->dos.host->calls.fstatat = counting_fstatat;
  }
  ~CountedDrive() { counted = nullptr; }
};

std::string file(int i) { return "C:\\SUB\\F" + std::to_string(i) + ".TXT"; }

}  // namespace

// One call looks at the drive's root once, however many paths it looks up and
// entries it reaches: a Move of one file, two look-ups and two reaches.
TEST(CheckedLookups, OneCallChecksTheDrivesRootOnce) {
  CountedDrive drive;
  ASSERT_NE(drive.machine, nullptr);
  ASSERT_TRUE(dos_rename(drive.machine->dos, "C:\\SUB\\F0.TXT", "C:\\DST\\F0.TXT"));
  EXPECT_EQ(drive.looks.root_checks, 1);
  EXPECT_TRUE(host_exists(drive.host.path + "/DST/F0.TXT"));
}

// Once a command looks at the keyboard between its files, the directories its
// look-ups checked are trusted until the next key wait: the files after the
// first look at no directory again. After a key wait an outside change is
// seen by the next look-up, without a listing.
TEST(CheckedLookups, ARunTrustsWhatItCheckedUntilTheNextKeyWait) {
  CountedDrive drive;
  ASSERT_NE(drive.machine, nullptr);
  DosServices& dos = drive.machine->dos;
  ASSERT_EQ(found_names(*drive.machine, "C:\\SUB\\*.*").size(), 10u);  // the window's listing
  drive.looks = Looks{drive.host.path};
  uint8_t attributes = 0;
  EXPECT_FALSE(dos_key_waiting(dos));
  ASSERT_TRUE(dos_get_attributes(dos, file(0).c_str(), attributes));
  int first = drive.looks.directory_looks;
  EXPECT_GT(first, 0) << "the first file's look-up checks its directories";
  for (int i = 1; i < 8; ++i) {
    EXPECT_FALSE(dos_key_waiting(dos));
    ASSERT_TRUE(dos_get_attributes(dos, file(i).c_str(), attributes)) << i;
  }
  EXPECT_EQ(drive.looks.directory_looks, first);
  EXPECT_EQ(drive.looks.root_checks, 8);
  // Another program adds a file; the user presses a key; the next command's look-up finds the file.
  write_host_file(drive.host.path + "/SUB/NEW.TXT", "new");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // a time no change of the layer's gives
  ASSERT_EQ(utimensat(AT_FDCWD, (drive.host.path + "/SUB").c_str(), times, 0), 0);
  push_key(drive.machine->console, 'x');
  EXPECT_EQ(dos_read_key(dos), 'x');
  EXPECT_TRUE(dos_get_attributes(dos, "C:\\SUB\\NEW.TXT", attributes));
}

// A directory the layer renames within a run may lie on a way the run walked:
// a new directory under the old name is its own, and a copy into it lands there.
TEST(CheckedLookups, ADirectoryRenamedInARunIsLookedUpAgain) {
  CountedDrive drive;
  ASSERT_NE(drive.machine, nullptr);
  DosServices& dos = drive.machine->dos;
  uint8_t attributes = 0;
  EXPECT_FALSE(dos_key_waiting(dos));
  ASSERT_TRUE(dos_get_attributes(dos, file(0).c_str(), attributes));
  ASSERT_TRUE(dos_rename(dos, "C:\\SUB", "C:\\OLD"));
  ASSERT_TRUE(dos_make_directory(dos, "C:\\SUB"));
  EXPECT_FALSE(dos_get_attributes(dos, file(0).c_str(), attributes));
  uint16_t handle = 0, moved = 0;
  ASSERT_TRUE(dos_create(dos, file(0).c_str(), 0x20, handle));
  ASSERT_TRUE(dos_write(dos, handle, "new", 3, moved));
  ASSERT_TRUE(dos_close(dos, handle));
  EXPECT_EQ(read_host_file(drive.host.path + "/SUB/F0.TXT"), "new");
  EXPECT_EQ(read_host_file(drive.host.path + "/OLD/F0.TXT"), "file");
  EXPECT_TRUE(dos_get_attributes(dos, "C:\\OLD\\F1.TXT", attributes));
}
