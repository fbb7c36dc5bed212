// Sparse files keep their holes when they are copied and moved.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/dos/dos_fixture.h"
#include "platform/host_tools.h"

namespace {

constexpr int64_t kFiveGiB = int64_t{5} << 30;
constexpr int64_t kDataAt[] = {0, int64_t{1} << 30, kFiveGiB - 4096};

// 5 GiB of which 12 KiB are data: 4 KiB at its start, at 1 GiB and at its end.
void make_sparse(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (int64_t at : kDataAt) {
    std::string block(4096, static_cast<char>('a' + at % 7));
    ASSERT_EQ(pwrite(fd, block.data(), block.size(), at), 4096);
  }
  close(fd);
}

// The file is the sparse file's copy, and takes little more room than its data.
void expect_sparse_copy(const std::string& path) {
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_size, kFiveGiB);
  EXPECT_LT(st.st_blocks * 512, 2 << 20) << "holes written";
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (int64_t at : kDataAt) {
    std::string block(4096, '\0');
    ASSERT_EQ(pread(fd, block.data(), block.size(), at), 4096);
    EXPECT_EQ(block, std::string(4096, static_cast<char>('a' + at % 7))) << at;
    ASSERT_EQ(pread(fd, block.data(), block.size(), at + (at == kDataAt[2] ? -8192 : 8192)), 4096);
    EXPECT_EQ(block, std::string(4096, '\0')) << at;
  }
  close(fd);
}

// The source's directory SRC and the target's.
void make_directories(const TempDir& dir, const char* target) {
  mkdir((dir.path + "/SRC").c_str(), 0755);
  mkdir((dir.path + "/" + target).c_str(), 0755);
}

uint64_t free_bytes(DosMachine& machine) {
  DiskFree free;
  if (!dos_disk_free(machine.dos, 3, free)) return 0;
  return free.free_clusters * free.sectors_per_cluster * free.bytes_per_sector;
}

}  // namespace

// Copied through 3Fh and 40h as the copy engine copies, onto a disk of the
// host's free space and onto one of fixed free space, which counts only the
// bytes really written.
TEST(Holes, ASparseFileIsCopiedWithItsHoles) {
  for (bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "fixed free space" : "the host's free space");
    TempDir dir;
    make_directories(dir, "DST");
    make_sparse(dir.path + "/SRC/FIVE.BIN");
    DosConfig config = drive_config(dir.path);
    config.drives[0].cluster = 4096;
    config.drives[0].fixed_free = counted;
    config.drives[0].free_bytes = 1 << 20;
    auto machine = start_machine(config);
    uint16_t in = 0, out = 0;
    ASSERT_TRUE(dos_open(machine->dos, "C:\\SRC\\FIVE.BIN", 0, in));
    ASSERT_TRUE(dos_create(machine->dos, "C:\\DST\\FIVE.BIN", 0, out));
    std::string buffer(65024, '\0');
    uint16_t got = 0, put = 0;
    bool whole = true;
    while (whole && dos_read(machine->dos, in, buffer.data(), 65024, got) && got > 0)
      whole = dos_write(machine->dos, out, buffer.data(), got, put) && put == got;
    EXPECT_TRUE(whole);
    dos_close(machine->dos, in);
    EXPECT_TRUE(dos_close(machine->dos, out));
    expect_sparse_copy(dir.path + "/DST/FIVE.BIN");
    // Three blocks of 65,024 bytes held data; no more is counted.
    if (counted) {
      EXPECT_GE(free_bytes(*machine), (1u << 20) - 4 * 65024);
    }
  }
}

// A move between two file systems (a tmpfs mounted in the drive where the host
// allows it, else the layer's split of every directory onto one of its own).
TEST(Holes, ASparseFileIsMovedWithItsHoles) {
  for (bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "onto a tmpfs" : "split file systems");
    TempDir dir;
    make_directories(dir, "TM");
    std::unique_ptr<ScopedTmpfs> tmpfs;
    if (mounted && !(tmpfs = std::make_unique<ScopedTmpfs>(dir.path + "/TM", "64m"))->mounted) continue;
    make_sparse(dir.path + "/SRC/FIVE.BIN");
    auto machine = start_machine(drive_config(dir.path));
    machine->dos.faults.split_file_systems = !mounted;
    EXPECT_TRUE(dos_rename(machine->dos, "C:\\SRC\\FIVE.BIN", "C:\\TM\\FIVE.BIN"));
    EXPECT_FALSE(host_exists(dir.path + "/SRC/FIVE.BIN"));
    expect_sparse_copy(dir.path + "/TM/FIVE.BIN");
  }
}

// A file whose blocks cover its size is read without asking for holes: one
// that has blocks allocated past its end and a hole within it is still copied
// byte for byte, its hole as the zeros it reads as.
TEST(Holes, AFileAllocatedPastItsEndIsCopiedByteForByte) {
  TempDir dir;
  make_directories(dir, "DST");
  std::string source = dir.path + "/SRC/ODD.BIN";
  int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string data(4096, 'x');
  ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), 4096);
  ASSERT_EQ(pwrite(fd, data.data(), data.size(), 3 * 4096), 4096);
  bool allocated = fallocate(fd, FALLOC_FL_KEEP_SIZE, 4 * 4096, 64 * 4096) == 0;
  close(fd);
  if (!allocated) GTEST_SKIP() << "this file system allocates no blocks past a file's end";
  struct stat st;
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  ASSERT_GE(st.st_blocks * 512, st.st_size);
  auto machine = start_machine(drive_config(dir.path));
  uint16_t in = 0, out = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\SRC\\ODD.BIN", 0, in));
  ASSERT_TRUE(dos_create(machine->dos, "C:\\DST\\ODD.BIN", 0, out));
  std::string buffer(6000, '\0');
  uint16_t got = 0, put = 0;
  while (dos_read(machine->dos, in, buffer.data(), 6000, got) && got > 0)
    ASSERT_TRUE(dos_write(machine->dos, out, buffer.data(), got, put) && put == got);
  ASSERT_TRUE(dos_close(machine->dos, in));
  ASSERT_TRUE(dos_close(machine->dos, out));
  std::string expected = data + std::string(2 * 4096, '\0') + data;
  EXPECT_EQ(read_host_file(dir.path + "/DST/ODD.BIN"), expected);
}
