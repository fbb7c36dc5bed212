#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/stamps.h"

namespace {

constexpr uint16_t kDate = (10 << 9) | (1 << 5) | 2, kTime = (3 << 11) | (4 << 5);

std::string pattern_bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
  return bytes;
}

uint32_t found_size(DosMachine& machine, const std::string& path) {
  if (!dos_find_first(machine.dos, path.c_str(), 0)) return 0;
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = size << 8 | machine.area[kFindSize + i];
  return size;
}

// Writes `bytes` through one handle in blocks of each size of `sizes` in turn:
// the bytes each call moved, the call that moved fewer than asked last.
std::vector<uint16_t> write_in_blocks(DosMachine& machine, uint16_t handle, const std::string& bytes,
                                      const std::vector<uint16_t>& sizes) {
  std::vector<uint16_t> moved;
  for (size_t done = 0, i = 0; done < bytes.size(); ++i) {
    uint16_t count = static_cast<uint16_t>(std::min<size_t>(sizes[i % sizes.size()], bytes.size() - done));
    uint16_t put = 0;
    if (!dos_write(machine.dos, handle, bytes.data() + done, count, put)) break;
    moved.push_back(put);
    done += put;
    if (put != count) break;
  }
  return moved;
}

}  // namespace

// Writes past 128 KiB reach the host in larger blocks: whatever the sizes of
// the calls, any other call on a file that has a name (one opened for writing)
// sees every byte written so far, the file ends up whole with the date and
// time it was given, and no blocks stay allocated past its end, also for a
// copy whose source was larger when it was created.
TEST(HeldWrites, LargeWritesReachTheHostWholeAndKeepNoBlocksPastTheEnd) {
  const std::string bytes = pattern_bytes(1500000);
  enum Kind { kOpened, kReplace, kCopy };
  for (Kind kind : {kOpened, kReplace, kCopy}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    if (kind != kCopy) write_host_file(dir.path + "/BIG.DAT", kind == kOpened ? "" : "old");
    if (kind == kCopy) {
      mkdir((dir.path + "/SRC").c_str(), 0755);
      write_host_file(dir.path + "/SRC/BIG.DAT", std::string(2000000, 'x'));
    }
    auto machine = start_machine(drive_config(dir.path));
    uint16_t handle = 0, source = 0;
    if (kind == kCopy) {
      ASSERT_TRUE(dos_open(machine->dos, "C:\\SRC\\BIG.DAT", 0, source));
    }
    if (kind == kOpened) ASSERT_TRUE(dos_open(machine->dos, "C:\\BIG.DAT", 2, handle));
    else ASSERT_TRUE(dos_create(machine->dos, "C:\\BIG.DAT", 0, handle));
    std::vector<uint16_t> moved = write_in_blocks(*machine, handle, bytes.substr(0, 400001), {50688, 1, 65535, 4095, 0});
    uint32_t written = 0;
    for (uint16_t n : moved) written += n;
    ASSERT_EQ(written, 400001u);
    uint16_t reader = 0;
    if (kind == kOpened) {
      EXPECT_EQ(found_size(*machine, "C:\\BIG.DAT"), 400001u);  // a listing meets every byte
      ASSERT_TRUE(dos_open(machine->dos, "C:\\BIG.DAT", 0, reader));
    }
    moved = write_in_blocks(*machine, handle, bytes.substr(400001), {65024});
    if (reader != 0) {
      // Another handle of the file reads the bytes held for it.
      std::string read;
      char block[65024];
      uint16_t got = 0;
      while (dos_read(machine->dos, reader, block, sizeof block, got) && got > 0) read.append(block, got);
      EXPECT_TRUE(read == bytes) << read.size() << " bytes read";
      dos_close(machine->dos, reader);
    }
    if (source != 0) dos_close(machine->dos, source);
    EXPECT_TRUE(dos_set_file_time(machine->dos, handle, kTime, kDate));
    EXPECT_TRUE(dos_close(machine->dos, handle));
    EXPECT_TRUE(read_host_file(dir.path + "/BIG.DAT") == bytes);
    struct stat st;
    ASSERT_EQ(stat((dir.path + "/BIG.DAT").c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, st.st_size + 64 * 1024) << "blocks past the end";
    uint16_t date = 0, time = 0;
    dos_stamp(st.st_mtime, date, time);
    EXPECT_EQ(date, kDate);
    EXPECT_EQ(time, kTime);
    EXPECT_EQ(host_names(dir.path).size(), kind == kCopy ? 2u : 1u);
  }
}

// Mounts a small file system of `kind` on `dir`: a 3 MiB tmpfs, or an 8 MiB
// ext4 image (which allocates part of a range it cannot allocate whole).
bool mount_small(const std::string& kind, const TempDir& dir, const TempDir& image_dir) {
  if (kind == "tmpfs") return mount("brimstave-test", dir.path.c_str(), "tmpfs", 0, "size=3m") == 0;
  std::string image = image_dir.path + "/ext4.img";
  std::string command = "truncate -s 8M " + image + " && mkfs.ext4 -q -F " + image + " >/dev/null 2>&1 && mount -o loop " +
                        image + " " + dir.path + " 2>/dev/null && rmdir " + dir.path + "/lost+found";
  return std::system(command.c_str()) == 0;
}

// A small file system, or the file size limit, filled by one file written in
// blocks as the copy engine writes them: the call that moves fewer bytes than
// asked, and how many it moves, are those of the same host writes made
// without the DOS layer; the close then fails and the file that is not whole is gone.
TEST(HeldWrites, AFullDiskShortensTheSameWriteAsTheHostDoes) {
  void (*was)(int) = signal(SIGXFSZ, SIG_IGN);  // a write past the limit comes back short
  for (std::string kind : {"tmpfs", "ext4", "file size limit"}) {
    SCOPED_TRACE(kind);
    TempDir dir, image_dir;
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    if (kind == "file size limit") {
      struct rlimit limit = saved;
      limit.rlim_cur = 700001;
      setrlimit(RLIMIT_FSIZE, &limit);
    } else if (!mount_small(kind, dir, image_dir)) {
      std::printf("no %s may be mounted here: not tried on it\n", kind.c_str());
      continue;
    }
    const std::string bytes = pattern_bytes(9 << 20);
    std::vector<uint16_t> host_moved;
    int fd = open((dir.path + "/HOST").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    for (size_t done = 0; fd >= 0 && done < bytes.size();) {
      ssize_t n = write(fd, bytes.data() + done, std::min<size_t>(50688, bytes.size() - done));
      host_moved.push_back(static_cast<uint16_t>(n < 0 ? 0 : n));
      done += static_cast<size_t>(n < 0 ? 0 : n);
      if (n != 50688) break;
    }
    if (fd >= 0) close(fd);
    unlink((dir.path + "/HOST").c_str());
    std::vector<uint16_t> moved;
    {
      auto machine = start_machine(drive_config(dir.path));
      uint16_t handle = 0;
      if (machine != nullptr && dos_create(machine->dos, "C:\\FULL.DAT", 0, handle)) {
        moved = write_in_blocks(*machine, handle, bytes, {50688});
        EXPECT_FALSE(dos_close(machine->dos, handle));
      }
    }
    std::vector<std::string> left = host_names(dir.path);
    if (kind == "file size limit") setrlimit(RLIMIT_FSIZE, &saved);
    else umount2(dir.path.c_str(), MNT_DETACH);
    EXPECT_GT(host_moved.size(), 3u);
    EXPECT_LT(host_moved.back(), 50688);
    EXPECT_EQ(moved, host_moved);
    EXPECT_TRUE(left.empty());
  }
  signal(SIGXFSZ, was);
}
