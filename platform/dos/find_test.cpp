#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>

#include "platform/dos/dos_fixture.h"
#include "platform/host_tools.h"

namespace {

using Names = std::vector<std::string>;

uint32_t le32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24; }
uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void set_mtime(const std::string& path, int year, int month, int day, int hour, int minute) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  struct utimbuf times = {mktime(&local), mktime(&local)};
  utime(path.c_str(), &times);
}

}  // namespace

TEST(DosFind, ListsInCreationOrderWithDotsFirstInSubdirectories) {
  TempDir dir;
  mkdir((dir.path + "/sub").c_str(), 0755);
  for (const char* name : {"zeta", "alpha", "Mid file.txt"}) {
    write_host_file(dir.path + "/sub/" + name, "");
    wait_past_creation_of(dir.path + "/sub/" + name);
  }
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_names(*machine, "C:\\SUB\\????????.???"), (Names{".", "..", "ZETA", "ALPHA", "MIDFIL~1.TXT"}));
  EXPECT_EQ(found_names(*machine, "C:\\????????.???"), (Names{"SUB"}));  // a root has no "." and ".."
  EXPECT_EQ(found_names(*machine, "C:\\SUB\\*.*", 0), (Names{"ZETA", "ALPHA", "MIDFIL~1.TXT"}));
  EXPECT_EQ(found_names(*machine, "C:\\SUB\\*.TXT", 0), (Names{"MIDFIL~1.TXT"}));

  // A file another program creates shows on the next find first.
  write_host_file(dir.path + "/sub/new", "");
  EXPECT_EQ(found_names(*machine, "C:\\SUB\\*.*", 0), (Names{"ZETA", "ALPHA", "MIDFIL~1.TXT", "NEW"}));
  EXPECT_TRUE(found_names(*machine, "C:\\NOWHERE\\*.*").empty());
}

TEST(DosFind, MaskChoosesHiddenSystemAndDirectories) {
  TempDir dir;
  write_host_file(dir.path + "/plain", "");
  wait_past_creation_of(dir.path + "/plain");
  write_host_file(dir.path + "/.hidden", "");
  wait_past_creation_of(dir.path + "/.hidden");
  write_host_file(dir.path + "/locked", "");
  chmod((dir.path + "/locked").c_str(), 0444);
  wait_past_creation_of(dir.path + "/locked");
  mkdir((dir.path + "/dir").c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  struct Case {
    uint16_t mask;
    Names names;
  };
  for (const Case& c : {Case{0x00, {"PLAIN", "LOCKED"}}, Case{0x02, {"PLAIN", "HIDDEN~1", "LOCKED"}},
                        Case{0x10, {"PLAIN", "LOCKED", "DIR"}}, Case{0x08, {"PLAIN", "LOCKED"}},
                        Case{0x16, {"PLAIN", "HIDDEN~1", "LOCKED", "DIR"}}})
    EXPECT_EQ(found_names(*machine, "C:\\*.*", c.mask), c.names) << "mask " << c.mask;
  EXPECT_EQ(found_attributes(*machine, "C:\\PLAIN"), 0x20);
  EXPECT_EQ(found_attributes(*machine, "C:\\HIDDEN~1"), 0x22);
  EXPECT_EQ(found_attributes(*machine, "C:\\LOCKED"), 0x21);
  EXPECT_EQ(found_attributes(*machine, "C:\\DIR"), 0x10);
}

TEST(DosFind, ResultCarriesDateTimeAndTheFullSize) {
  TempDir dir;
  std::string file = dir.path + "/big.dat";
  write_host_file(file, "");
  ASSERT_EQ(truncate(file.c_str(), 5LL << 30), 0);  // sparse: 5 GiB
  set_mtime(file, 1988, 3, 15, 9, 5);
  write_host_file(dir.path + "/old", "abc");
  set_mtime(dir.path + "/old", 1975, 6, 1, 12, 0);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\BIG.DAT", 0));
  const uint8_t* area = machine->area;
  EXPECT_STREQ(reinterpret_cast<const char*>(area + kFindName), "BIG.DAT");
  EXPECT_EQ(le16(area + kFindDate), (8 << 9) | (3 << 5) | 15);
  EXPECT_EQ(le16(area + kFindTime), (9 << 11) | (5 << 5));
  EXPECT_EQ((static_cast<uint64_t>(le32(area + kFindSizeHigh)) << 32) | le32(area + kFindSize), 5ULL << 30);
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\OLD", 0));
  EXPECT_EQ(le16(area + kFindDate), (1 << 5) | 1);  // before 1980: 1 January 1980, 0:00
  EXPECT_EQ(le16(area + kFindTime), 0);
  EXPECT_EQ(le32(area + kFindSize), 3u);
  EXPECT_FALSE(dos_find_next(machine->dos));
  set_mtime(dir.path + "/old", 2150, 6, 1, 12, 0);
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\OLD", 0));
  EXPECT_EQ(le16(area + kFindDate), (127 << 9) | (12 << 5) | 31);  // after 2107: the last DOS date
}

// A listing shows each entry as it is now, not as an earlier listing found it:
// the first reading takes the facts of the look that named the entries, a later
// one looks again.
TEST(DosFind, EveryListingShowsTheEntriesAsTheyAreNow) {
  TempDir dir;
  write_host_file(dir.path + "/kept", "abc");
  set_mtime(dir.path + "/kept", 1990, 1, 1, 0, 0);
  auto machine = start_machine(drive_config(dir.path));
  auto listed = [&](const char* name) {
    for (bool more = dos_find_first(machine->dos, "C:\\*.*", 0x16); more; more = dos_find_next(machine->dos))
      if (std::strcmp(reinterpret_cast<const char*>(machine->area + kFindName), name) == 0)
        return std::to_string(le32(machine->area + kFindSize)) + " " + std::to_string(le16(machine->area + kFindDate)) +
               " " + std::to_string(machine->area[kFindAttribute]);
    return std::string("not listed");
  };
  EXPECT_EQ(listed("KEPT"), "3 " + std::to_string((10 << 9) | (1 << 5) | 1) + " 32");
  write_host_file(dir.path + "/kept", "longer");
  set_mtime(dir.path + "/kept", 1995, 2, 2, 0, 0);
  chmod((dir.path + "/kept").c_str(), 0444);
  write_host_file(dir.path + "/new", "");  // a change of the directory: the listing reads it again
  EXPECT_EQ(listed("KEPT"), "6 " + std::to_string((15 << 9) | (2 << 5) | 2) + " 33");
}

// ".." of C:\\LINK is C:\\, whatever directory the link leads to.
TEST(DosFind, DotDotIsTheParentOnTheDosPath) {
  TempDir dir;
  mkdir((dir.path + "/elsewhere").c_str(), 0755);
  mkdir((dir.path + "/elsewhere/deep").c_str(), 0755);
  symlink("elsewhere/deep", (dir.path + "/link").c_str());
  set_mtime(dir.path + "/elsewhere", 1985, 1, 1, 0, 0);
  set_mtime(dir.path, 1990, 2, 2, 0, 0);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_EQ(found_names(*machine, "C:\\LINK\\*.*", 0x10), (Names{".", ".."}));
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\LINK\\*.*", 0x10));
  ASSERT_TRUE(dos_find_next(machine->dos));
  EXPECT_EQ(le16(machine->area + kFindDate), (10 << 9) | (2 << 5) | 2);
}

TEST(DosFind, OddHostEntriesNeverHang) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
  wait_past_creation_of(dir.path + "/fifo");
  ASSERT_EQ(symlink("nowhere", (dir.path + "/dangling").c_str()), 0);
  wait_past_creation_of(dir.path + "/dangling");
  ASSERT_EQ(symlink("loop", (dir.path + "/loop").c_str()), 0);
  wait_past_creation_of(dir.path + "/loop");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string sock_path = dir.path + "/sock";
  std::strncpy(address.sun_path, sock_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
  wait_past_creation_of(sock_path);
  write_host_file(dir.path + "/real", "x");
  wait_past_creation_of(dir.path + "/real");
  ASSERT_EQ(symlink("real", (dir.path + "/link").c_str()), 0);
  auto machine = start_machine(drive_config(dir.path));
  // Special entries show as system files of 0 bytes; a link to a file is that file.
  EXPECT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"REAL", "LINK"}));
  EXPECT_EQ(found_names(*machine, "C:\\*.*", 0x04), (Names{"FIFO", "DANGLING", "LOOP", "SOCK", "REAL", "LINK"}));
  uint16_t handle = 0;
  for (const char* name : {"C:\\FIFO", "C:\\DANGLING", "C:\\LOOP", "C:\\SOCK"}) {
    EXPECT_FALSE(dos_open(machine->dos, name, 0, handle)) << name;
    EXPECT_FALSE(dos_create(machine->dos, name, 0, handle)) << name;
  }
  ASSERT_TRUE(dos_open(machine->dos, "C:\\LINK", 0, handle));
  dos_close(machine->dos, handle);
  close(sock);
}

// A directory its user may read but not search lists every entry, as a system
// file of 0 bytes since nothing more of it can be read; neither that directory
// nor one that cannot be read can be entered.
TEST(DosFind, ADirectoryThatCannotBeSearchedListsItsEntriesAndCannotBeEntered) {
  TempDir dir;
  chmod(dir.path.c_str(), 0755);
  for (const char* sub : {"/noseek", "/noread", "/none"}) {
    mkdir((dir.path + sub).c_str(), 0755);
    write_host_file(dir.path + sub + "/a.txt", "contents");
    mkdir((dir.path + sub + "/inner").c_str(), 0755);
  }
  chmod((dir.path + "/noseek").c_str(), 0444);
  chmod((dir.path + "/noread").c_str(), 0111);
  chmod((dir.path + "/none").c_str(), 0);
  int status = exit_status_as_nobody([&] {
    auto machine = start_machine(drive_config(dir.path));
    DosServices& dos = machine->dos;
    int failed = 0;
    for (const char* way : {"C:\\NOSEEK", "C:\\NOREAD", "C:\\NONE", "NOSEEK", "C:\\NOSEEK\\INNER"})
      if (dos_change_directory(dos, way)) failed |= 1;
    if (found_names(*machine, "C:\\NOSEEK\\*.*", 0x16) != Names{".", "..", "A.TXT", "INNER"}) failed |= 2;
    if (found_names(*machine, "C:\\NOSEEK\\*.*", 0) != Names{}) failed |= 4;  // system files all
    if (found_attributes(*machine, "C:\\NOSEEK\\INNER") != kAttrSystem) failed |= 8;
    if (!dos_find_first(dos, "C:\\NOSEEK\\A.TXT", 0x16) || le32(machine->area + kFindSize) != 0) failed |= 16;
    return failed;
  });
  if (status < 0) GTEST_SKIP() << "cannot run as a user without permissions here";
  EXPECT_EQ(status, 0);
}
