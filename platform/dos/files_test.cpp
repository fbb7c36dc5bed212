#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "platform/dos/dos_fixture.h"
#include "platform/host_tools.h"

namespace {

bool write_text(DosMachine& machine, uint16_t handle, const std::string& text) {
  uint16_t moved = 0;
  return dos_write(machine.dos, handle, text.data(), static_cast<uint16_t>(text.size()), moved) && moved == text.size();
}

std::string read_all(DosMachine& machine, const std::string& path) {
  uint16_t handle = 0;
  if (!dos_open(machine.dos, path.c_str(), 0, handle)) return "(cannot open)";
  std::string text;
  char buffer[7];
  uint16_t moved = 0;
  while (dos_read(machine.dos, handle, buffer, sizeof buffer, moved) && moved > 0) text.append(buffer, moved);
  dos_close(machine.dos, handle);
  return text;
}

// C: holds "Annual Budget.docx" (ANNUAL~1.DOC), D: a read-only "Annual Report.docx" (ANNUAL~1.DOC).
DosConfig budget_and_report(const TempDir& src, const TempDir& dst, const std::string& budget) {
  write_host_file(src.path + "/Annual Budget.docx", budget);
  write_host_file(dst.path + "/Annual Report.docx", "report");
  chmod((dst.path + "/Annual Report.docx").c_str(), 0444);
  wait_past_creation_of(dst.path + "/Annual Report.docx");  // a copy made next lists after it
  DosConfig config = drive_config(src.path);
  add_drive(config, 'D', dst.path);
  return config;
}

}  // namespace

TEST(DosFiles, CreateWriteReadAndStamp) {
  TempDir dir;
  auto machine = start_machine(drive_config(dir.path));
  uint16_t handle = 0;
  ASSERT_TRUE(dos_create(machine->dos, "c:new.txt", 0, handle));
  EXPECT_GE(handle, 5);
  EXPECT_TRUE(write_text(*machine, handle, "hello, world"));
  EXPECT_TRUE(dos_set_file_time(machine->dos, handle, (9 << 11) | (5 << 5), (8 << 9) | (3 << 5) | 15));
  EXPECT_TRUE(dos_close(machine->dos, handle));
  EXPECT_FALSE(dos_close(machine->dos, handle));
  EXPECT_EQ(read_host_file(dir.path + "/NEW.TXT"), "hello, world");  // DOS spells new names in upper case
  EXPECT_EQ(read_all(*machine, "C:\\NEW.TXT"), "hello, world");
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\NEW.TXT", 0));
  EXPECT_EQ(machine->area[kFindDate] | machine->area[kFindDate + 1] << 8, (8 << 9) | (3 << 5) | 15);
  EXPECT_EQ(machine->area[kFindTime] | machine->area[kFindTime + 1] << 8, (9 << 11) | (5 << 5));
  EXPECT_FALSE(dos_open(machine->dos, "C:\\NONE.TXT", 0, handle));
  EXPECT_FALSE(dos_open(machine->dos, "C:\\NEW.TXT", 3, handle));
}

TEST(DosFiles, CopiesKeepTheSourceHostNameAndReplaceOnlyThatName) {
  TempDir src, dst;
  write_host_file(src.path + "/README.md", "readme");
  write_host_file(src.path + "/Annual Budget.docx", "budget");
  write_host_file(dst.path + "/Annual Report.docx", "report");
  write_host_file(dst.path + "/CMakeLists.txt", "old lists");
  write_host_file(src.path + "/CMakeLists.txt", "new lists");
  setxattr((dst.path + "/CMakeLists.txt").c_str(), "user.DOSATTRIB", "0x6", 3, 0);  // hidden, system
  mkdir((dst.path + "/Taken.txt").c_str(), 0755);
  write_host_file(src.path + "/Taken.txt", "x");
  DosConfig config = drive_config(src.path);
  add_drive(config, 'D', dst.path);
  auto machine = start_machine(config);

  EXPECT_TRUE(copy_through(*machine, "C:\\README.MD", "D:\\README.MD"));
  EXPECT_EQ(read_host_file(dst.path + "/README.md"), "readme");
  EXPECT_TRUE(copy_through(*machine, "C:\\ANNUAL~1.DOC", "D:\\ANNUAL~1.DOC"));
  EXPECT_EQ(read_host_file(dst.path + "/Annual Budget.docx"), "budget");
  EXPECT_EQ(read_host_file(dst.path + "/Annual Report.docx"), "report");  // the other file of that alias stays
  EXPECT_TRUE(copy_through(*machine, "C:\\CMAKEL~1.TXT", "D:\\CMAKEL~1.TXT"));
  EXPECT_EQ(read_host_file(dst.path + "/CMakeLists.txt"), "new lists");  // the very host name is replaced
  EXPECT_EQ(found_attributes(*machine, "D:\\CMAKEL~1.TXT"), 0x20);           // as a new file
  EXPECT_FALSE(copy_through(*machine, "C:\\TAKEN~1.TXT", "D:\\TAKEN~1.TXT"));  // a directory holds that name
  std::vector<std::string> names = found_names(*machine, "D:\\*.*", 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ANNUAL~1.DOC", "ANNUAL~2.DOC", "CMAKEL~1.TXT", "README.MD"}));
}

// A copy of "Annual Budget.docx" made as ANNUAL~1.DOC where "Annual Report.docx"
// (read-only here) shows that name. The copy engine's way out of a full disk,
// closing both and deleting the destination by the name it was created under,
// removes the partial copy, never the other file. Through another drive over
// the same directory the name is the listed file's.
TEST(DosFiles, AFailedCopyDeletesItsOwnPartialFileOnly) {
  TempDir src, dst;
  DosConfig config = budget_and_report(src, dst, "budget figures");
  add_drive(config, 'E', dst.path);
  auto machine = start_machine(config);
  uint16_t in = 0, out = 0;
  uint8_t attributes = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\ANNUAL~1.DOC", 0, in));
  ASSERT_TRUE(dos_create(machine->dos, "D:\\ANNUAL~1.DOC", 0, out));
  dos_inject_fault(machine->dos, {.call = DosCall::write, .short_move = true});
  EXPECT_FALSE(write_text(*machine, out, "budget figures"));  // a short write
  dos_close(machine->dos, in);
  EXPECT_FALSE(dos_close(machine->dos, out));  // the partial copy is not kept
  EXPECT_FALSE(host_exists(dst.path + "/Annual Budget.docx"));
  ASSERT_TRUE(dos_get_attributes(machine->dos, "E:\\ANNUAL~1.DOC", attributes));
  EXPECT_EQ(attributes, 0x21);
  EXPECT_TRUE(dos_delete(machine->dos, "D:\\ANNUAL~1.DOC"));
  EXPECT_FALSE(host_exists(dst.path + "/Annual Budget.docx"));
  EXPECT_EQ(read_host_file(dst.path + "/Annual Report.docx"), "report");

  // Once the directory is listed again, the name is that of the listed file.
  ASSERT_TRUE(copy_through(*machine, "C:\\ANNUAL~1.DOC", "D:\\ANNUAL~1.DOC"));
  ASSERT_TRUE(dos_get_attributes(machine->dos, "D:\\ANNUAL~1.DOC", attributes));
  EXPECT_EQ(attributes, 0x20);  // the copy
  EXPECT_EQ(found_names(*machine, "D:\\*.*", 0), (std::vector<std::string>{"ANNUAL~1.DOC", "ANNUAL~2.DOC"}));
  ASSERT_TRUE(dos_get_attributes(machine->dos, "D:\\ANNUAL~1.DOC", attributes));
  EXPECT_EQ(attributes, 0x21);
}

// The copy engine's answer to a failed create: find the destination (mask 06h);
// when it is read-only and the user agrees, clear the bit, delete it and create
// again. The protected file in the way is the copy's own host name, not the
// other read-only file that shows the alias.
TEST(DosFiles, AProtectedCopyTargetIsTheFileOfItsHostName) {
  TempDir src, dst;
  DosConfig config = budget_and_report(src, dst, "new budget");
  auto machine = start_machine(config);
  ASSERT_EQ(found_names(*machine, "D:\\*.*", 0), std::vector<std::string>{"ANNUAL~1.DOC"});
  write_host_file(dst.path + "/Annual Budget.docx", "old budget");  // ANNUAL~2.DOC
  chmod((dst.path + "/Annual Budget.docx").c_str(), 0444);
  uint16_t in = 0, out = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\ANNUAL~1.DOC", 0, in));
  ASSERT_FALSE(dos_create(machine->dos, "D:\\ANNUAL~1.DOC", 0, out));
  ASSERT_TRUE(dos_find_first(machine->dos, "D:\\ANNUAL~1.DOC", 0x06));
  EXPECT_EQ(machine->area[kFindAttribute] & kAttrReadOnly, kAttrReadOnly);
  EXPECT_TRUE(dos_set_attributes(machine->dos, "D:\\ANNUAL~1.DOC", 0));
  EXPECT_TRUE(dos_delete(machine->dos, "D:\\ANNUAL~1.DOC"));
  ASSERT_TRUE(dos_create(machine->dos, "D:\\ANNUAL~1.DOC", 0, out));
  EXPECT_TRUE(write_text(*machine, out, "new budget"));
  dos_close(machine->dos, out);
  dos_close(machine->dos, in);
  EXPECT_EQ(read_host_file(dst.path + "/Annual Budget.docx"), "new budget");
  EXPECT_EQ(read_host_file(dst.path + "/Annual Report.docx"), "report");
  struct stat st;
  ASSERT_EQ(stat((dst.path + "/Annual Report.docx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A create over a symbolic link replaces the file it leads to; a failed write
// keeps that file whole, its clean-up deletes nothing, and the link stays.
TEST(DosFiles, AFailedCopyThroughALinkKeepsTheFileAndTheLink) {
  TempDir dir;
  write_host_file(dir.path + "/target", "old");
  symlink("target", (dir.path + "/linked").c_str());
  DosConfig config = drive_config(dir.path);
  config.drives[0].fixed_free = true;
  config.drives[0].free_bytes = 2;
  auto machine = start_machine(config);
  uint16_t out = 0;
  ASSERT_TRUE(dos_create(machine->dos, "C:\\LINKED", 0, out));
  EXPECT_FALSE(write_text(*machine, out, "new contents"));
  EXPECT_FALSE(dos_close(machine->dos, out));
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\LINKED"));
  EXPECT_EQ(read_host_file(dir.path + "/target"), "old");
  EXPECT_EQ(read_host_file(dir.path + "/linked"), "old");
  std::vector<std::string> names = found_names(*machine, "C:\\*.*", 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LINKED", "TARGET"}));
}

// The destination is a link to the protected source itself: the create fails,
// and the copy engine's "protected, delete it?" can neither clear the source's
// read-only bit through the link nor delete anything while the source is open.
TEST(DosFiles, AProtectedLinkToTheOpenSourceStaysAsItIs) {
  TempDir dir;
  mkdir((dir.path + "/src").c_str(), 0755);
  mkdir((dir.path + "/dst").c_str(), 0755);
  write_host_file(dir.path + "/src/data.txt", "precious");
  chmod((dir.path + "/src/data.txt").c_str(), 0444);
  symlink("../src/data.txt", (dir.path + "/dst/data.txt").c_str());
  auto machine = start_machine(drive_config(dir.path));
  uint16_t in = 0, out = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\SRC\\DATA.TXT", 0, in));
  ASSERT_FALSE(dos_create(machine->dos, "C:\\DST\\DATA.TXT", 0, out));
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\DST\\DATA.TXT", 0x06));
  EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\DST\\DATA.TXT", 0));
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\DST\\DATA.TXT"));
  EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\SRC\\DATA.TXT", 0));
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\SRC\\DATA.TXT"));
  dos_close(machine->dos, in);
  EXPECT_EQ(read_host_file(dir.path + "/src/data.txt"), "precious");
  struct stat st;
  ASSERT_EQ(stat((dir.path + "/src/data.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(host_exists(dir.path + "/dst/data.txt"));
  // Closed, the link goes as any protected entry does.
  EXPECT_TRUE(dos_set_attributes(machine->dos, "C:\\DST\\DATA.TXT", 0));
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\DST\\DATA.TXT"));
  EXPECT_FALSE(host_exists(dir.path + "/dst/data.txt"));
  EXPECT_EQ(read_host_file(dir.path + "/src/data.txt"), "precious");
}

TEST(DosFiles, ACreateNeverTruncatesTheFileOpenForReading) {
  TempDir dir;
  write_host_file(dir.path + "/source.txt", "precious");
  symlink("source.txt", (dir.path + "/alias.txt").c_str());
  DosConfig config = drive_config(dir.path);
  add_drive(config, 'D', dir.path);
  auto machine = start_machine(config);
  for (const char* target : {"C:\\SOURCE.TXT", "D:\\SOURCE.TXT", "C:\\ALIAS.TXT"}) {
    EXPECT_FALSE(copy_through(*machine, "C:\\SOURCE.TXT", target)) << target;
    EXPECT_EQ(read_host_file(dir.path + "/source.txt"), "precious") << target;
  }
}

TEST(DosFiles, ReadOnlyFilesResistDeleteCreateAndWritingEvenForRoot) {
  TempDir dir;
  write_host_file(dir.path + "/locked.txt", "keep");
  chmod((dir.path + "/locked.txt").c_str(), 0444);
  auto machine = start_machine(drive_config(dir.path));
  uint16_t handle = 0;
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\LOCKED.TXT"));
  EXPECT_FALSE(dos_create(machine->dos, "C:\\LOCKED.TXT", 0, handle));
  EXPECT_FALSE(dos_open(machine->dos, "C:\\LOCKED.TXT", 1, handle));
  EXPECT_FALSE(dos_open(machine->dos, "C:\\LOCKED.TXT", 2, handle));
  EXPECT_EQ(read_host_file(dir.path + "/locked.txt"), "keep");
  EXPECT_TRUE(dos_rename(machine->dos, "C:\\LOCKED.TXT", "C:\\MOVED.TXT"));  // as on DOS
  EXPECT_TRUE(dos_set_attributes(machine->dos, "C:\\MOVED.TXT", 0));
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\MOVED.TXT"));
  EXPECT_FALSE(host_exists(dir.path + "/MOVED.TXT"));
}

TEST(DosFiles, DeleteActsOnTheLinkAndRefusesDirectoriesAndDots) {
  TempDir dir;
  write_host_file(dir.path + "/target", "t");
  symlink("target", (dir.path + "/link").c_str());
  mkdir((dir.path + "/sub").c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\LINK"));
  EXPECT_FALSE(host_exists(dir.path + "/link"));
  EXPECT_EQ(read_host_file(dir.path + "/target"), "t");
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\SUB"));
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\SUB\\."));
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\NONE"));
}

// A program waiting to write into a FIFO goes on as soon as anyone opens its
// other end: the layer must not even open it. Every open of the FIFO, of any
// kind, is an event on an inotify watch by the time the open returns.
TEST(DosFiles, AFifoIsNeverOpened) {
  TempDir dir;
  std::string fifo = dir.path + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  auto opens = [watch] {
    int count = 0;
    alignas(struct inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n; at += sizeof(struct inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len)
        ++count;
    return count;
  };
  auto machine = start_machine(drive_config(dir.path));
  uint16_t handle = 0;
  EXPECT_FALSE(dos_open(machine->dos, "C:\\PIPE", 0, handle));
  EXPECT_EQ(opens(), 0);
  // The watch sees an open that does happen.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  close(reader);
  EXPECT_EQ(opens(), 1);
  close(watch);
}

// Protect, Delete or Move with All in C:\\DEV, as root, must leave the host's devices alone.
TEST(DosFiles, DevicesAreNeitherDeletedNorChanged) {
  TempDir dir;
  std::string node = dir.path + "/null";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  chmod(node.c_str(), 0666);
  symlink("null", (dir.path + "/stdnull").c_str());
  ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
  auto machine = start_machine(drive_config(dir.path));
  for (const char* name : {"C:\\NULL", "C:\\STDNULL"}) {
    EXPECT_FALSE(dos_set_attributes(machine->dos, name, 0x21)) << name;
    EXPECT_FALSE(dos_delete(machine->dos, name)) << name;
    EXPECT_FALSE(dos_rename(machine->dos, name, "C:\\MOVED")) << name;
  }
  EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\FIFO", 0x21));
  struct stat st;
  ASSERT_EQ(lstat(node.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_TRUE(host_exists(dir.path + "/stdnull"));
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\FIFO"));  // a FIFO is an entry of the user's directory
}

TEST(DosFiles, AFullDiskGivesAShortWrite) {
  TempDir dir;
  DosConfig config = drive_config(dir.path);
  config.drives[0].fixed_free = true;
  config.drives[0].free_bytes = 10;
  auto machine = start_machine(config);
  uint16_t handle = 0, moved = 0;
  ASSERT_TRUE(dos_create(machine->dos, "C:\\BIG", 0, handle));
  EXPECT_TRUE(dos_write(machine->dos, handle, "0123456", 7, moved));
  EXPECT_EQ(moved, 7);
  EXPECT_TRUE(dos_write(machine->dos, handle, "0123456", 7, moved));
  EXPECT_EQ(moved, 3);
  DiskFree free;
  ASSERT_TRUE(dos_disk_free(machine->dos, 3, free));
  EXPECT_EQ(free.free_clusters, 0u);
  dos_close(machine->dos, handle);
  EXPECT_TRUE(dos_delete(machine->dos, "C:\\BIG"));  // deleting gives the space back
  ASSERT_TRUE(dos_disk_free(machine->dos, 3, free));
  EXPECT_EQ(free.free_clusters * free.sectors_per_cluster * free.bytes_per_sector, 0u);  // 10 bytes: no whole cluster

  ASSERT_TRUE(dos_create(machine->dos, "C:\\HALF", 0, handle));
  dos_inject_fault(machine->dos, {.call = DosCall::write, .short_move = true});
  EXPECT_TRUE(dos_write(machine->dos, handle, "01234567", 8, moved));
  EXPECT_EQ(moved, 4);
  dos_close(machine->dos, handle);
}

TEST(DosFiles, BreakDeletesTheFilesBeingWrittenOnly) {
  TempDir dir;
  write_host_file(dir.path + "/source", "data");
  write_host_file(dir.path + "/target", "old");
  symlink("target", (dir.path + "/linked").c_str());
  auto machine = start_machine(drive_config(dir.path));
  uint16_t in = 0, out = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\SOURCE", 0, in));
  ASSERT_TRUE(dos_create(machine->dos, "C:\\COPY", 0, out));
  write_text(*machine, out, "da");
  uint16_t through_link = 0;  // replaces the file a link leads to
  ASSERT_TRUE(dos_create(machine->dos, "C:\\LINKED", 0, through_link));
  write_text(*machine, through_link, "half");
  uint16_t other = 0;
  ASSERT_TRUE(dos_create(machine->dos, "C:\\OTHER", 0, other));
  // The new files have no name yet: another program makes its own under one of them.
  EXPECT_FALSE(host_exists(dir.path + "/OTHER"));
  write_host_file(dir.path + "/OTHER", "not ours");
  machine->console.break_pending = true;
  int status = 0;
  try {
    uint16_t moved = 0;
    dos_write(machine->dos, out, "ta", 2, moved);
  } catch (const ProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 130);
  EXPECT_FALSE(host_exists(dir.path + "/COPY"));
  EXPECT_EQ(read_host_file(dir.path + "/source"), "data");
  EXPECT_EQ(read_host_file(dir.path + "/OTHER"), "not ours");
  EXPECT_EQ(read_host_file(dir.path + "/target"), "old");  // only its replacement was being written
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OTHER", "linked", "source", "target"}));
}

TEST(DosFiles, AReadOnlyDriveRefusesEveryChange) {
  TempDir dir;
  write_host_file(dir.path + "/file", "f");
  DosConfig config = drive_config(dir.path);
  config.drives[0].readonly = true;
  auto machine = start_machine(config);
  uint16_t handle = 0;
  EXPECT_FALSE(dos_create(machine->dos, "C:\\NEW", 0, handle));
  EXPECT_FALSE(dos_open(machine->dos, "C:\\FILE", 2, handle));
  EXPECT_FALSE(dos_delete(machine->dos, "C:\\FILE"));
  EXPECT_FALSE(dos_make_directory(machine->dos, "C:\\SUB"));
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\FILE", "C:\\OTHER"));
  EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\FILE", 0x02));
  ASSERT_TRUE(dos_open(machine->dos, "C:\\FILE", 0, handle));
  EXPECT_FALSE(dos_set_file_time(machine->dos, handle, 0, (8 << 9) | (3 << 5) | 15));
  dos_close(machine->dos, handle);
  EXPECT_EQ(read_all(*machine, "C:\\FILE"), "f");
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\FILE", 0));
  EXPECT_NE(machine->area[kFindDate] | machine->area[kFindDate + 1] << 8, (8 << 9) | (3 << 5) | 15);
}

TEST(DosFiles, InjectedFaultsHitTheNthCallOnAFile) {
  TempDir dir;
  write_host_file(dir.path + "/source", "data");
  auto machine = start_machine(drive_config(dir.path));
  uint16_t handle = 0, moved = 0;
  dos_inject_fault(machine->dos, {.call = DosCall::create, .nth = 2});
  EXPECT_TRUE(dos_create(machine->dos, "C:\\FIRST", 0, handle));
  dos_close(machine->dos, handle);
  EXPECT_FALSE(dos_create(machine->dos, "C:\\SECOND", 0, handle));
  EXPECT_FALSE(host_exists(dir.path + "/SECOND"));
  dos_inject_fault(machine->dos, {.call = DosCall::read, .nth = 2});
  ASSERT_TRUE(dos_open(machine->dos, "C:\\SOURCE", 0, handle));
  char buffer[2];
  EXPECT_TRUE(dos_read(machine->dos, 0, buffer, 0, moved));  // the standard handles do not count
  EXPECT_TRUE(dos_read(machine->dos, handle, buffer, 2, moved));
  EXPECT_FALSE(dos_read(machine->dos, handle, buffer, 2, moved));
  EXPECT_TRUE(dos_read(machine->dos, handle, buffer, 2, moved));
  EXPECT_EQ(std::string(buffer, moved), "ta");
  dos_close(machine->dos, handle);
}
