/*
 * Checks where a started machine stands, how it changes directory, what it reports of free space
 * and volume labels, and how --drive text is parsed. Most tests lay out host directories in a
 * TempDir, mount them and compare the DOS calls' answers with the host; the parsing tests need no
 * machine. Drive numbers come in two forms: dos_current_drive and dos_select_drive count A: as 0,
 * while the other calls take 0 for the default drive and 1 for A:. So C: is 2 in the first form
 * and 3 in the second.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_fixture.h"

namespace {

std::string current_directory(DosMachine& machine, uint8_t drive = 0) {
  char buffer[64];
  // The filling makes a missing terminator show up as stray x's. A refused call gives "(fails)",
  // since an empty text already means the root.
  std::memset(buffer, 'x', sizeof buffer);
  if (!dos_current_directory(machine.dos, drive, buffer)) return "(fails)";
  return buffer;
}

}  // namespace

TEST(DosDrives, WithoutDrivesCIsTheHostRootAndTheStartIsTheHostDirectory) {
  TempDir dir;
  mkdir((dir.path + "/My Projects").c_str(), 0755);
  DosConfig config;
  config.host_start_dir = dir.path + "/My Projects";
  auto machine = start_machine(config);
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(dos_current_drive(machine->dos), 2);
  // C: is the host's "/", so a TempDir below /tmp shows its whole host path, starting with TMP.
  EXPECT_EQ(current_directory(*machine).substr(0, 4), "TMP\\");
  // The last 9 characters are the backslash and the 8 of MYPROJ~1, the alias of "My Projects".
  EXPECT_EQ(current_directory(*machine).substr(current_directory(*machine).size() - 9), "\\MYPROJ~1");
  EXPECT_TRUE(dos_change_directory(machine->dos, "\\"));
  EXPECT_EQ(found_names(*machine, "C:\\TMP", 0x10).size(), 1u);
}

TEST(DosDrives, StartIsOnTheDriveThatHoldsTheHostDirectoryElseTheLowestRoot) {
  TempDir a, b;
  mkdir((b.path + "/work").c_str(), 0755);
  DosConfig config;
  add_drive(config, 'E', a.path);
  add_drive(config, 'D', b.path);
  config.host_start_dir = b.path + "/work";
  auto machine = start_machine(config);
  EXPECT_EQ(dos_current_drive(machine->dos), 3);
  EXPECT_EQ(current_directory(*machine), "WORK");
  // Drive 5 is E:, which keeps a current directory of its own, here the root.
  EXPECT_EQ(current_directory(*machine, 5), "");

  // "/" lies below neither mount, so the lowest letter wins: D:, although E: was added first.
  config.host_start_dir = "/";
  machine = start_machine(config);
  EXPECT_EQ(dos_current_drive(machine->dos), 3);
  EXPECT_EQ(current_directory(*machine), "");
}

TEST(DosDrives, AStartDirectoryPastSixtyFourBytesBecomesADriveOfItsOwn) {
  TempDir dir;
  std::string deep = dir.path;
  for (int i = 0; i < 10; ++i) {
    deep += "/level" + std::to_string(i);
    // mkdir makes one level at a time, so each parent must exist before the next round.
    mkdir(deep.c_str(), 0755);
  }
  write_host_file(deep + "/here.txt", "");
  DosConfig config = drive_config(dir.path);
  config.host_start_dir = deep;  // C:\LEVEL0\...\LEVEL9 is 70 bytes from the backslash
  auto machine = start_machine(config);
  EXPECT_EQ(dos_current_drive(machine->dos), 3);  // D:, the first free letter from C
  EXPECT_EQ(current_directory(*machine), "");
  // The pattern names no drive, so finding HERE.TXT shows that the root of D: is the deep
  // directory itself.
  EXPECT_EQ(found_names(*machine, "*.*", 0), std::vector<std::string>{"HERE.TXT"});
  EXPECT_EQ(current_directory(*machine, 3), "");
}

TEST(DosDrives, ChangeDirectoryResolvesOnTheDosPath) {
  TempDir dir;
  mkdir((dir.path + "/work").c_str(), 0755);
  mkdir((dir.path + "/work/sub").c_str(), 0755);
  mkdir((dir.path + "/elsewhere").c_str(), 0755);
  mkdir((dir.path + "/elsewhere/deep").c_str(), 0755);
  // The link tells two readings of "LINK\.." apart: followed on the host it would end in
  // /elsewhere, on the DOS path it ends in the root.
  symlink((dir.path + "/elsewhere/deep").c_str(), (dir.path + "/link").c_str());
  auto machine = start_machine(drive_config(dir.path));
  struct Case {
    const char* path;
    bool ok;
    const char* after;
  };
  // The rows run in order on one machine, each starting where the last one ended, so a new or
  // moved row changes what follows. A refused row repeats the directory before it: ".." in the
  // root fails and leaves the root.
  const Case cases[] = {
      {"WORK", true, "WORK"},          {"sub", true, "WORK\\SUB"},     {"..", true, "WORK"},
      {".", true, "WORK"},             {"\\", true, ""},               {"..", false, ""},
      {"c:/work/sub/", true, "WORK\\SUB"}, {"C:\\WORK\\NONE", false, "WORK\\SUB"},
      {"C:\\LINK\\..", true, ""},      {"LINK", true, "LINK"},         {"Q:\\", false, "LINK"},
      {"C:\\WORK\\SUB\\..\\..\\..", false, "LINK"}, {"", false, "LINK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_change_directory(machine->dos, c.path), c.ok) << c.path;
    EXPECT_EQ(current_directory(*machine), c.after) << c.path;
  }
}

TEST(DosDrives, ChangeDirectoryStopsAtSixtyFourBytes) {
  TempDir dir;
  std::string path = dir.path, dos;
  for (int i = 0; i < 7; ++i) {
    path += "/level" + std::to_string(i) + "xx";  // 9 bytes in DOS with its backslash
    mkdir(path.c_str(), 0755);
    dos += "\\LEVEL" + std::to_string(i) + "XX";
  }
  path += "/abcdefg";
  mkdir(path.c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_TRUE(dos_change_directory(machine->dos, dos.c_str()));  // 63 bytes
  // The limit applies to the full path, not to the text typed: 63 bytes and the 8 of "\ABCDEFG"
  // make 71, past 64.
  EXPECT_FALSE(dos_change_directory(machine->dos, "ABCDEFG"));   // 71 bytes
  // Still the 63-byte path, as the refused change moved nothing; the call gives it without its
  // leading backslash.
  EXPECT_EQ(current_directory(*machine).size(), 62u);
}

TEST(DosDrives, UnmountedDrivesAreInvalidEverywhere) {
  TempDir dir;
  auto machine = start_machine(drive_config(dir.path));
  DiskFree free;
  // Drive 1 is A: here, while the 0 passed to dos_select_drive below is A: too.
  EXPECT_FALSE(dos_disk_free(machine->dos, 1, free));
  EXPECT_EQ(current_directory(*machine, 1), "(fails)");
  EXPECT_FALSE(dos_change_directory(machine->dos, "A:\\"));
  // The call returns nothing, so a refusal shows only in the default drive staying at 2.
  dos_select_drive(machine->dos, 0);
  EXPECT_EQ(dos_current_drive(machine->dos), 2);  // DOS keeps the default drive
  EXPECT_FALSE(dos_find_first(machine->dos, "A:\\*.*", 0x16));
}

TEST(DosDrives, DiskFreeReportsClustersAtFullWidth) {
  TempDir dir;
  DosConfig config = drive_config(dir.path);
  DriveMount& d = add_drive(config, 'D', dir.path);
  d.cluster = 2048;
  d.fixed_free = true;
  d.free_bytes = 16384;
  auto machine = start_machine(config);
  DiskFree free;
  ASSERT_TRUE(dos_disk_free(machine->dos, 4, free));
  EXPECT_EQ(free.sectors_per_cluster * free.bytes_per_sector, 2048u);
  // 16384 free bytes in clusters of 2048 make 8.
  EXPECT_EQ(free.free_clusters, 8u);
  // Drive 0 is C:, which has no cluster setting: its size follows the host file system, so only
  // the range and the power of two can be checked.
  ASSERT_TRUE(dos_disk_free(machine->dos, 0, free));
  uint32_t cluster = free.sectors_per_cluster * free.bytes_per_sector;
  EXPECT_TRUE(cluster >= 512 && cluster <= 32768 && (cluster & (cluster - 1)) == 0) << cluster;
  // This needs a large enough host disk: with 4096-byte clusters, more than 65535 of them take 256
  // MB.
  EXPECT_GT(free.total_clusters, 0xFFFFu);  // the host disk is larger than DOS could count
  EXPECT_LE(free.free_clusters, free.total_clusters);
}

TEST(DosDrives, VolumeLabelThroughTheExtendedFcb) {
  TempDir dir;
  DosConfig config = drive_config(dir.path);
  config.drives[0].label = "WORK DISK";
  add_drive(config, 'D', dir.path);
  auto machine = start_machine(config);
  // Byte 0 marks the FCB as extended, byte 6 asks for the volume label (0x08), and byte 7 is the
  // drive, 0 for the default. The 11 bytes of the name follow from byte 8.
  uint8_t fcb[50] = {0xFF, ' ', ' ', ' ', ' ', ' ', 0x08, 0};
  std::memset(fcb + 8, '?', 11);
  EXPECT_EQ(dos_fcb_find_first(machine->dos, fcb), 0);
  // The label fills 11 bytes without a terminator, so the 9 characters of WORK DISK are followed
  // by two spaces.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(machine->area + 8), 11), "WORK DISK  ");
  fcb[7] = 4;  // D: has no label
  EXPECT_EQ(dos_fcb_find_first(machine->dos, fcb), 0xFF);
  fcb[7] = 1;  // A: is not there
  EXPECT_EQ(dos_fcb_find_first(machine->dos, fcb), 0xFF);
}

TEST(DosDrives, DriveOptionParsing) {
  DriveMount mount;
  std::string error;
  // The lower-case letter and label come out in upper case, and 4K and 1M as 4096 and 1048576
  // bytes.
  ASSERT_TRUE(parse_drive_option("d=/srv/share,label=Backup,cluster=4K,free=1M,readonly", mount, error)) << error;
  EXPECT_EQ(mount.letter, 'D');
  EXPECT_EQ(mount.host_dir, "/srv/share");
  EXPECT_EQ(mount.label, "BACKUP");
  EXPECT_EQ(mount.cluster, 4096u);
  EXPECT_TRUE(mount.fixed_free);
  EXPECT_EQ(mount.free_bytes, 1048576u);
  EXPECT_TRUE(mount.readonly);
  // Each text breaks one rule: no letter or no directory, a cluster that is no power of two or out
  // of range, a size without digits, a label of 12 characters, an unknown setting, or a control
  // character in the label.
  for (const char* bad : {"", "C", "1=/x", "C=", "C=/x,cluster=1000", "C=/x,cluster=65536", "C=/x,cluster=256",
                          "C=/x,free=lots", "C=/x,label=TWELVE CHARS", "C=/x,colour=blue", "C=/x,label=A\x7F",
                          "C=/x,label=A\x1B"})
    EXPECT_FALSE(parse_drive_option(bad, mount, error)) << bad;
}

// A backslash before a comma makes it part of the directory's name; any other
// backslash is the name's own.
TEST(DosDrives, ACommaInTheDirectoryIsEscapedByABackslash) {
  struct Case {
    const char* option;
    const char* directory;
    const char* label;
  };
  // In the second case the escaped comma ends the text, so it belongs to the directory and no
  // empty setting follows it.
  for (const Case& c : {Case{"C=/srv/a\\,b,label=x", "/srv/a,b", "X"}, Case{"C=/srv/a\\,", "/srv/a,", ""},
                        Case{"C=/srv/a\\b,label=y", "/srv/a\\b", "Y"}, Case{"C=\\,\\,", ",,", ""}}) {
    DriveMount mount;
    std::string error;
    ASSERT_TRUE(parse_drive_option(c.option, mount, error)) << c.option << ": " << error;
    EXPECT_EQ(mount.host_dir, c.directory) << c.option;
    EXPECT_EQ(mount.label, c.label) << c.option;
  }
}

// A label typed in UTF-8 is kept in the code page, upper case; its length
// counts characters, not bytes.
TEST(DosDrives, ALabelIsConvertedToTheCodePage) {
  DriveMount mount;
  std::string error;
  struct Case {
    const char* option;
    const char* label;
  };
  // The second label has 11 characters but takes 13 bytes in UTF-8, so it passes only when the
  // length is measured after conversion.
  for (const Case& c : {Case{"C=/x,label=caf\xC3\xA9", "CAF\x90"}, Case{"C=/x,label=\xC3\xA9t\xC3\xA9 2026 ok", "\x90T\x90 2026 OK"},
                        Case{"C=/x,label=na\xC3\xAFve", "NA\x8BVE"}}) {
    ASSERT_TRUE(parse_drive_option(c.option, mount, error)) << c.option << ": " << error;
    EXPECT_EQ(mount.label, c.label) << c.option;
  }
  // The euro sign has no place in the code page, and the byte FF never occurs in UTF-8.
  for (const char* lacking : {"C=/x,label=\xE2\x82\xACuro", "C=/x,label=bad\xFF"}) {
    EXPECT_FALSE(parse_drive_option(lacking, mount, error)) << lacking;
    // rfind from position 0 tests for a prefix, because the message ends with the label as typed.
    EXPECT_EQ(error.rfind("--drive label holds a character that the PC code page lacks: ", 0), 0u) << error;
  }
}

TEST(DosDrives, StartRefusesDrivesThatCannotBeUsed) {
  TempDir dir;
  EXPECT_EQ(start_machine(drive_config("/nonexistent/place")), nullptr);
  // drive_config fills the mount directly, past parse_drive_option, so the start itself has to
  // refuse the letter.
  EXPECT_EQ(start_machine(drive_config(dir.path, '1')), nullptr);
  DosConfig twice = drive_config(dir.path);
  // The same letter twice is refused even though the directories differ.
  add_drive(twice, 'C', "/");
  EXPECT_EQ(start_machine(twice), nullptr);
}

// C: over "/" spans several file systems: 36h reports the one of the directory
// most recently named on the drive.
TEST(DosDrives, DiskFreeFollowsTheDirectoryMostRecentlyNamed) {
  TempDir dir;
  DosConfig config;
  config.host_start_dir = dir.path;
  auto machine = start_machine(config);
  // Totals are compared rather than free space, which other processes may change between two
  // calls.
  auto total_of = [&](const char* host_dir) {
    struct statvfs fs;
    statvfs(host_dir, &fs);
    return static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  };
  // The totals are all that tells the two file systems apart, so with equal ones the test would
  // prove nothing.
  if (total_of("/dev/shm") == total_of("/")) GTEST_SKIP() << "/dev/shm is not a file system of its own here";
  DiskFree free;
  // Called only to name the directory on C:; the names found are not used.
  found_names(*machine, "C:\\DEV\\SHM\\*.*");
  ASSERT_TRUE(dos_disk_free(machine->dos, 0, free));
  // Both sides are cut to units of 4096 bytes, since total_clusters has already dropped any part
  // of a cluster.
  EXPECT_EQ(free.total_clusters * free.sectors_per_cluster * free.bytes_per_sector / 4096, total_of("/dev/shm") / 4096);
  // Changing directory names one as well, so the report moves on to the file system of /tmp.
  ASSERT_TRUE(dos_change_directory(machine->dos, "C:\\TMP"));
  ASSERT_TRUE(dos_disk_free(machine->dos, 0, free));
  EXPECT_EQ(free.total_clusters * free.sectors_per_cluster * free.bytes_per_sector / 4096, total_of("/tmp") / 4096);
  uint16_t handle = 0;
  EXPECT_FALSE(dos_open(machine->dos, "C:\\DEV\\ZERO", 0, handle));  // a device is never read
  EXPECT_FALSE(dos_create(machine->dos, "C:\\DEV\\NULL", 0, handle));
}

// A directory may be typed as its host name where that is no DOS name: on
// the way and as 3Bh's target, never as a name to be made; the DOS names
// stand in its place, so 47h gives the aliases.
TEST(DosDrives, DirectoriesTypedAsTheirHostNames) {
  TempDir dir;
  for (const char* sub : {"/My Projects", "/My Projects/x86_64-linux-gnu", "/Ab Cd", "/AB CD"})
    mkdir((dir.path + sub).c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_NE(machine, nullptr);
  struct Case {
    const char* path;
    const char* cwd;  // nullptr: refused
  };
  for (const Case& c : {Case{"C:\\MY PROJECTS", "MYPROJ~1"}, Case{"\\my projects\\X86_64-LINUX-GNU", "MYPROJ~1\\X86_64~1"},
                        Case{"/My Projects/x86_64-linux-gnu/..", "MYPROJ~1"}, Case{"C:\\MY PROJECTS\\NO SUCH", nullptr},
                        Case{"C:\\AB CD", nullptr}}) {  // two host names fold to it
    // Each case starts from the root, so none depends on where the one before it ended.
    ASSERT_TRUE(dos_change_directory(machine->dos, "C:\\"));
    EXPECT_EQ(dos_change_directory(machine->dos, c.path), c.cwd != nullptr) << c.path;
    if (c.cwd != nullptr) {
      EXPECT_EQ(current_directory(*machine), c.cwd) << c.path;
    }
  }
  // Names to be made stay DOS names; the directory on the way may be a host name.
  EXPECT_FALSE(dos_make_directory(machine->dos, "C:\\MY PROJECTS\\NEW DIR"));
  // The same parent works here, so the refusal above is due to the space in the new name.
  EXPECT_TRUE(dos_make_directory(machine->dos, "C:\\MY PROJECTS\\NEWDIR"));
  EXPECT_TRUE(host_exists(dir.path + "/My Projects/NEWDIR"));
  uint16_t handle = 0;
  EXPECT_FALSE(dos_create(machine->dos, "C:\\MY PROJECTS\\A NEW.TXT", 0, handle));
  ASSERT_TRUE(dos_create(machine->dos, "C:\\MY PROJECTS\\NEW.TXT", 0, handle));
  EXPECT_TRUE(dos_close(machine->dos, handle));
  EXPECT_TRUE(host_exists(dir.path + "/My Projects/NEW.TXT"));
}
