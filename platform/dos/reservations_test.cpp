#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"

namespace {

using Names = std::vector<std::string>;

void make(const std::string& path) { write_host_file(path, "x"); }

// A fresh directory in memory where the machine has /dev/shm (a few hundred
// thousand names are made and removed there), else in /tmp.
struct MemoryDir {
  std::string path;
  MemoryDir() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/dos_test.XXXXXX" : "/tmp/dos_test.XXXXXX";
    path = mkdtemp(pattern.data());
  }
  ~MemoryDir() {
    for (const std::string& name : host_names(path)) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
};

// The DOS name a look-up of host entry `host` gives, the directory read as any
// look-up after another program's change reads it.
std::string named(DosMachine& machine, const std::string& dir, const std::string& host) {
  return dos_name_of(machine.dos.host->names, dir, host);
}

}  // namespace

// A gone host name keeps its DOS name while the last complete listing of one of
// the last eight directories listed shows it; after that, a newcomer may get it.
TEST(ReservedNames, StayWhileOneOfTheLastEightListingsShowsThem) {
  struct Case {
    int listed_since;  // other directories listed whole after the one that showed the name
    const char* newcomer;
  };
  for (const Case& c : {Case{0, "LONGNA~2.TXT"}, Case{7, "LONGNA~2.TXT"}, Case{8, "LONGNA~1.TXT"}}) {
    SCOPED_TRACE(c.listed_since);
    TempDir dir;
    make(dir.path + "/Long name A.txt");
    for (int i = 0; i < 8; ++i) mkdir((dir.path + "/D" + std::to_string(i)).c_str(), 0755);
    auto machine = start_machine(drive_config(dir.path));
    ASSERT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"LONGNA~1.TXT"}));
    for (int i = 0; i < c.listed_since; ++i) found_names(*machine, "C:\\D" + std::to_string(i) + "\\*.*");
    unlink((dir.path + "/Long name A.txt").c_str());
    make(dir.path + "/Long name B.txt");
    EXPECT_EQ(named(*machine, dir.path, "Long name B.txt"), c.newcomer);
    bool given_back = std::string(c.newcomer) == "LONGNA~1.TXT";
    EXPECT_EQ(found_names(*machine, "C:\\LONGNA~1.TXT", 0), given_back ? Names{"LONGNA~1.TXT"} : Names{});
  }
}

// The next complete listing of the directory gives back what it no longer shows.
TEST(ReservedNames, AreGivenBackByTheNextCompleteListing) {
  TempDir dir;
  make(dir.path + "/Long name A.txt");
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"LONGNA~1.TXT"}));
  unlink((dir.path + "/Long name A.txt").c_str());
  make(dir.path + "/Long name B.txt");
  EXPECT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"LONGNA~2.TXT"}));
  EXPECT_EQ(found_names(*machine, "C:\\*.TXT", 0), (Names{"LONGNA~2.TXT"}));  // a pattern lists part only
  make(dir.path + "/Long name C.txt");
  EXPECT_EQ(named(*machine, dir.path, "Long name C.txt"), "LONGNA~1.TXT");
}

// An open handle's name and a create's name not yet on disk stay reserved
// through any listing, until the handle is closed.
TEST(ReservedNames, StayForOpenHandlesAndCreatesNotYetClosed) {
  TempDir dir;
  make(dir.path + "/Long name A.txt");
  auto machine = start_machine(drive_config(dir.path));
  DosServices& dos = machine->dos;
  ASSERT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"LONGNA~1.TXT"}));
  uint16_t source = 0, created = 0, moved = 0;
  ASSERT_TRUE(dos_open(dos, "C:\\LONGNA~1.TXT", 0, source));
  ASSERT_TRUE(dos_create(dos, "C:\\NEWFILE.TXT", 0, created));
  unlink((dir.path + "/Long name A.txt").c_str());
  make(dir.path + "/Long name B.txt");
  make(dir.path + "/newfile.txt");
  EXPECT_EQ(found_names(*machine, "C:\\*.*", 0), (Names{"LONGNA~2.TXT", "NEWFIL~1.TXT"}));
  make(dir.path + "/Long name D.txt");  // the listing shows LONGNA~1.TXT no more; the handle still names it
  EXPECT_EQ(named(*machine, dir.path, "Long name D.txt"), "LONGNA~3.TXT");
  ASSERT_TRUE(dos_write(dos, created, "made", 4, moved));
  ASSERT_TRUE(dos_close(dos, created));
  ASSERT_TRUE(dos_close(dos, source));
  EXPECT_EQ(read_host_file(dir.path + "/NEWFILE.TXT"), "made");
  Names listed = found_names(*machine, "C:\\*.*", 0);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Names{"LONGNA~2.TXT", "LONGNA~3.TXT", "NEWFILE.TXT", "NEWFIL~1.TXT"}));
  make(dir.path + "/Long name C.txt");
  EXPECT_EQ(named(*machine, dir.path, "Long name C.txt"), "LONGNA~1.TXT");
}

// Another program makes and removes ever new names in a directory the
// program lists from time to time and looks up in between: what the table
// keeps stays as large as the names present and shown.
TEST(ReservedNames, ChurnOfNamesTakesNoMoreMemoryAsItGoesOn) {
  constexpr int kRounds = 200, kNamesPerRound = 1000;
  MemoryDir dir;
  auto machine = start_machine(drive_config(dir.path));
  NameTables& tables = machine->dos.host->names;
  auto footprint = [&] {
    struct stat st;
    const NameTable& table = *table_of(tables, dir.path, st);
    return table.entries.capacity() * sizeof(NameEntry) + table.arena.held +
           (table.by_host.slots.capacity() + table.by_dos.slots.capacity()) * sizeof(NameIndex::Slot);
  };
  size_t settled = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> made;
    for (int i = 0; i < kNamesPerRound; ++i) {
      made.push_back(dir.path + "/Churned name " + std::to_string(round) + "-" + std::to_string(i) + ".data");
      int fd = open(made.back().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    if (round % 2 == 0) ASSERT_EQ(found_names(*machine, "C:\\*.*", 0).size(), size_t{kNamesPerRound});
    else named(*machine, dir.path, "none");
    for (const std::string& path : made) unlink(path.c_str());
    if (round == 10) settled = footprint();
    if (round > 10) {
      ASSERT_LE(footprint(), 2 * settled) << "round " << round;
    }
  }
  EXPECT_LT(directory_names(tables, dir.path, false)->entries.size(), size_t{2 * kNamesPerRound});
}
