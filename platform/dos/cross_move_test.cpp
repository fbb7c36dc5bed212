// 56h between two host file systems of one drive: drive C over a temporary
// directory with a small tmpfs mounted on its MNT where this host lets one be
// mounted, and the same way taken without a mount (split_file_systems), where
// the fault table fails its steps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_fixture.h"
#include "platform/host_tools.h"

namespace {

// A directory with a tmpfs of `size` on dir/mnt, unmounted at the end.
struct SplitDrive {
  TempDir dir;
  std::string mnt = dir.path + "/mnt";
  bool mounted = false;
  std::unique_ptr<DosMachine> machine;

  explicit SplitDrive(const char* size) {
    mkdir(mnt.c_str(), 0755);
    mounted = mount_small_tmpfs(mnt, size);
  }
  ~SplitDrive() {
    if (mounted) unmount_host_directory(mnt);
  }
  DosServices& start() {
    machine = start_machine(drive_config(dir.path));
    return machine->dos;
  }
};

std::string bytes_of(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// A regular file arrives whole with its long host name, its times to the
// nanosecond, its permission bits, owner and group and its DOS attributes (a
// cleared archive bit stays cleared, so its stamp came along); a link moves as
// the link; the sources are gone.
TEST(MoveBetweenFileSystems, ArrivesWholeWithEverythingItHad) {
  SplitDrive drive("1m");
  if (!drive.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string report = drive.dir.path + "/Annual Report 2026.docx";
  std::string content = bytes_of(300000);
  write_host_file(report, content);
  chmod(report.c_str(), 0640);
  bool as_root = geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(chown(report.c_str(), 1234, 5678), 0);
  }
  symlink("Annual Report 2026.docx", (drive.dir.path + "/link").c_str());
  struct timespec times[2] = {{1700000000, 123456789}, {1600000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, report.c_str(), times, 0), 0);
  DosServices& dos = drive.start();
  ASSERT_TRUE(dos_set_attributes(dos, "C:\\ANNUAL~1.DOC", kAttrHidden));  // archive cleared: the stamp is stored
  struct stat before;
  ASSERT_EQ(stat(report.c_str(), &before), 0);

  EXPECT_TRUE(dos_rename(dos, "C:\\ANNUAL~1.DOC", "C:\\MNT\\ANNUAL~1.DOC"));
  EXPECT_TRUE(dos_rename(dos, "C:\\LINK", "C:\\MNT\\LINK"));

  std::string moved = drive.mnt + "/Annual Report 2026.docx";
  struct stat after;
  ASSERT_EQ(stat(moved.c_str(), &after), 0);  // before a read of it sets its access time
  EXPECT_EQ(read_host_file(moved), content);
  EXPECT_FALSE(host_exists(report));
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(same_time(after.st_mtim, before.st_mtim));
  EXPECT_TRUE(same_time(after.st_atim, before.st_atim));
  if (as_root) {
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 5678u);
  }
  uint8_t attributes = 0;
  EXPECT_TRUE(dos_get_attributes(dos, "C:\\MNT\\ANNUAL~1.DOC", attributes));
  EXPECT_EQ(attributes, kAttrHidden);
  char text[64] = {};
  EXPECT_GT(readlink((drive.mnt + "/link").c_str(), text, sizeof text - 1), 0);
  EXPECT_STREQ(text, "Annual Report 2026.docx");
  EXPECT_FALSE(host_exists(drive.dir.path + "/link"));
}

// Refusals leave both sides as they were: a name the target directory holds,
// a FIFO, a directory, a target file system too small for the file.
TEST(MoveBetweenFileSystems, RefusalsLeaveBothSidesAsTheyWere) {
  SplitDrive drive("64k");
  if (!drive.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  write_host_file(drive.dir.path + "/b.txt", "source");
  write_host_file(drive.mnt + "/B.TXT", "target");
  write_host_file(drive.dir.path + "/big.dat", bytes_of(200000));
  ASSERT_TRUE(make_host_fifo(drive.dir.path + "/pipe"));
  mkdir((drive.dir.path + "/folder").c_str(), 0755);
  DosServices& dos = drive.start();
  for (const char* name : {"B.TXT", "BIG.DAT", "PIPE", "FOLDER"}) {
    EXPECT_FALSE(dos_rename(dos, (std::string("C:\\") + name).c_str(), (std::string("C:\\MNT\\") + name).c_str()))
        << name;
  }
  EXPECT_EQ(read_host_file(drive.dir.path + "/b.txt"), "source");
  EXPECT_EQ(read_host_file(drive.mnt + "/B.TXT"), "target");
  EXPECT_EQ(read_host_file(drive.dir.path + "/big.dat"), bytes_of(200000));
  EXPECT_TRUE(host_exists(drive.dir.path + "/pipe"));
  EXPECT_TRUE(host_exists(drive.dir.path + "/folder"));
  EXPECT_FALSE(host_exists(drive.mnt + "/big.dat"));
  EXPECT_FALSE(host_exists(drive.mnt + "/BIG.DAT"));
  EXPECT_FALSE(host_exists(drive.mnt + "/pipe"));
}

// A source that cannot be removed (its directory read-only, also for root)
// takes its complete copy back: the move is complete or not done at all.
TEST(MoveBetweenFileSystems, ASourceThatCannotGoTakesItsCopyBack) {
  SplitDrive drive("1m");
  if (!drive.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string source_dir = drive.dir.path + "/src";
  mkdir(source_dir.c_str(), 0755);
  write_host_file(source_dir + "/f.txt", "stays");
  symlink("f.txt", (source_dir + "/link").c_str());
  DosServices& dos = drive.start();
  if (!bind_read_only(source_dir)) GTEST_SKIP() << "no read-only bind mount can be made here";
  bool f_moved = dos_rename(dos, "C:\\SRC\\F.TXT", "C:\\MNT\\F.TXT");
  bool link_moved = dos_rename(dos, "C:\\SRC\\LINK", "C:\\MNT\\LINK");
  unmount_host_directory(source_dir);
  EXPECT_FALSE(f_moved);
  EXPECT_FALSE(link_moved);
  EXPECT_EQ(read_host_file(source_dir + "/f.txt"), "stays");
  EXPECT_TRUE(host_exists(source_dir + "/link"));
  EXPECT_FALSE(host_exists(drive.mnt + "/f.txt"));
  EXPECT_FALSE(host_exists(drive.mnt + "/link"));
}

// Ctrl-C part way through the copy: the partial target goes, the source stays
// whole, the program ends with 130. Before it, the caller is told how far the copy came.
TEST(MoveBetweenFileSystems, CtrlCDuringTheCopyLeavesNoPartialTarget) {
  TempDir dir;
  std::string content = bytes_of(1000000);
  write_host_file(dir.path + "/big.dat", content);
  mkdir((dir.path + "/sub").c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  DosServices& dos = machine->dos;
  dos.faults.split_file_systems = true;
  machine->video.writes = 1;  // the program has drawn: each block offers the screen
  machine->console.break_at_offer = machine->console.progress_offers + 4;
  std::vector<uint64_t> told;
  dos.rename_progress = [&told](uint64_t copied, uint64_t size) {
    EXPECT_EQ(size, 1000000u);
    told.push_back(copied);
  };
  int status = -1;
  try {
    dos_rename(dos, "C:\\BIG.DAT", "C:\\SUB\\BIG.DAT");
  } catch (const ProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 130);
  EXPECT_EQ(read_host_file(dir.path + "/big.dat"), content);
  EXPECT_EQ(host_names(dir.path + "/sub"), std::vector<std::string>{});
  ASSERT_GE(told.size(), 2u);
  EXPECT_LT(told.back(), 1000000u);
  EXPECT_GT(told[1], told[0]);
}

// Each step of the copy failing in turn (the target's create, every read and
// write, also a short write, the close, the removal of the source): the move
// is complete, or not done at all with the source whole and no target left.
// A link likewise, through the create and the removal.
TEST(MoveBetweenFileSystems, EveryFailingStepLeavesTheSourceWholeAndNoTarget) {
  struct Step {
    DosCall call;
    bool short_move;
  };
  const std::string content = bytes_of(200000);  // four blocks
  for (const Step step : {Step{DosCall::create, false}, Step{DosCall::read, false}, Step{DosCall::write, false},
                          Step{DosCall::write, true}, Step{DosCall::close, false}, Step{DosCall::delete_file, false}}) {
    int failed = 0;
    for (uint32_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(step.call) << " failing at " << nth);
      TempDir dir;
      write_host_file(dir.path + "/Annual Report 2026.docx", content);
      symlink("Annual Report 2026.docx", (dir.path + "/link").c_str());
      mkdir((dir.path + "/sub").c_str(), 0755);
      auto machine = start_machine(drive_config(dir.path));
      DosServices& dos = machine->dos;
      dos.faults.split_file_systems = true;
      dos_inject_fault(dos, {.call = step.call, .nth = nth, .short_move = step.short_move});
      bool file_moved = dos_rename(dos, "C:\\ANNUAL~1.DOC", "C:\\SUB\\ANNUAL~1.DOC");
      bool link_moved = dos_rename(dos, "C:\\LINK", "C:\\SUB\\LINK");
      bool fired = dos_faults_fired(dos, step.call) > 0;
      EXPECT_EQ(file_moved && link_moved, !fired);
      std::vector<std::string> arrived;
      if (file_moved) arrived.push_back("Annual Report 2026.docx");
      if (link_moved) arrived.push_back("link");
      EXPECT_EQ(host_names(dir.path + "/sub"), arrived);
      EXPECT_EQ(read_host_file(dir.path + (file_moved ? "/sub" : "") + "/Annual Report 2026.docx"), content);
      EXPECT_EQ(host_exists(dir.path + "/Annual Report 2026.docx"), !file_moved);
      EXPECT_EQ(host_exists(dir.path + "/link"), !link_moved);
      if (!fired) break;
      ++failed;
    }
    EXPECT_GE(failed, 1) << "kind " << static_cast<int>(step.call) << " never failed a step";
  }
}
