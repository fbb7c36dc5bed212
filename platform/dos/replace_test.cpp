// A create over an existing file: the old file stays whole until the new one
// is complete and closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <cerrno>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"
#include "platform/host_tools.h"

namespace {

bool write_all(DosMachine& machine, uint16_t handle, const std::string& text) {
  uint16_t moved = 0;
  return dos_write(machine.dos, handle, text.data(), static_cast<uint16_t>(text.size()), moved) && moved == text.size();
}

uint64_t free_bytes(DosMachine& machine) {
  DiskFree free;
  if (!dos_disk_free(machine.dos, 3, free)) return 0;
  return free.free_clusters * free.sectors_per_cluster * free.bytes_per_sector;
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// C:\SRC\OLD.TXT holds the new contents, C:\OLD.TXT the old ones; the disk
// reports 2,048 bytes free in 512-byte clusters.
struct Replace {
  TempDir dir;
  std::unique_ptr<DosMachine> machine;
  uint16_t in = 0, out = 0;

  Replace() {
    mkdir((dir.path + "/SRC").c_str(), 0755);
    write_host_file(dir.path + "/SRC/OLD.TXT", std::string(700, 'n'));
    write_host_file(dir.path + "/OLD.TXT", std::string(600, 'o'));
    DosConfig config = drive_config(dir.path);
    config.drives[0].cluster = 512;
    config.drives[0].fixed_free = true;
    config.drives[0].free_bytes = 2048;
    machine = start_machine(config);
  }
  // What the copy engine does: the source open, the old file's name created.
  void start() {
    ASSERT_TRUE(dos_open(machine->dos, "C:\\SRC\\OLD.TXT", 0, in));
    ASSERT_TRUE(dos_create(machine->dos, "C:\\OLD.TXT", 0, out));
  }
  std::string old_file() const { return read_host_file(dir.path + "/OLD.TXT"); }
};

}  // namespace

// Each way a copy fails before its close: the close puts nothing in place and
// fails, the clean-up's 41h of the name succeeds and deletes nothing, and no
// temporary file and no used space is left.
TEST(DosReplace, AFailedCopyKeepsTheOldFileWhole) {
  enum Failure { kShortWrite, kInjectedShortWrite, kFailedRead };
  for (Failure failure : {kShortWrite, kInjectedShortWrite, kFailedRead}) {
    SCOPED_TRACE(failure);
    Replace r;
    r.start();
    char buffer[700];
    uint16_t moved = 0;
    if (failure == kFailedRead) dos_inject_fault(r.machine->dos, {.call = DosCall::read});
    if (failure == kInjectedShortWrite) dos_inject_fault(r.machine->dos, {.call = DosCall::write, .short_move = true});
    bool read = dos_read(r.machine->dos, r.in, buffer, sizeof buffer, moved);
    EXPECT_EQ(read, failure != kFailedRead);
    std::string text = failure == kShortWrite ? std::string(3000, 'n') : std::string(700, 'n');
    EXPECT_EQ(write_all(*r.machine, r.out, text), failure == kFailedRead);
    dos_close(r.machine->dos, r.in);
    EXPECT_FALSE(dos_close(r.machine->dos, r.out));
    EXPECT_EQ(r.old_file(), std::string(600, 'o'));
    EXPECT_TRUE(dos_delete(r.machine->dos, "C:\\OLD.TXT"));
    EXPECT_EQ(r.old_file(), std::string(600, 'o'));
    EXPECT_EQ(host_names(r.dir.path), (std::vector<std::string>{"OLD.TXT", "SRC"}));
    EXPECT_EQ(free_bytes(*r.machine), 2048u);
    // The name is the old file's again once the directory is listed.
    uint8_t attributes = 0;
    EXPECT_EQ(found_attributes(*r.machine, "C:\\*.TXT"), 0x20);
    EXPECT_TRUE(dos_get_attributes(r.machine->dos, "C:\\OLD.TXT", attributes));
  }
}

// A whole copy takes the old file's place at its close, with the old file's
// owner, group and permission bits; until then the old file stays readable.
// The disk must hold both until the close.
TEST(DosReplace, AWholeCopyTakesTheOldFilesPlaceAtItsClose) {
  Replace r;
  chmod((r.dir.path + "/OLD.TXT").c_str(), 0640);
  bool owner_set = chown((r.dir.path + "/OLD.TXT").c_str(), 1234, 4321) == 0;
  ino_t old_inode = inode_of(r.dir.path + "/OLD.TXT");
  r.start();
  EXPECT_TRUE(write_all(*r.machine, r.out, std::string(700, 'n')));
  EXPECT_EQ(r.old_file(), std::string(600, 'o'));
  EXPECT_EQ(free_bytes(*r.machine), 1024u);  // 2,048 less the 700 written, in whole clusters
  dos_close(r.machine->dos, r.in);
  EXPECT_TRUE(dos_close(r.machine->dos, r.out));
  EXPECT_EQ(r.old_file(), std::string(700, 'n'));
  EXPECT_NE(inode_of(r.dir.path + "/OLD.TXT"), old_inode);
  EXPECT_EQ(host_names(r.dir.path), (std::vector<std::string>{"OLD.TXT", "SRC"}));
  EXPECT_EQ(free_bytes(*r.machine), 1536u);  // the old 600 bytes are free again
  struct stat st;
  ASSERT_EQ(stat((r.dir.path + "/OLD.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (owner_set) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
  EXPECT_EQ(found_attributes(*r.machine, "C:\\OLD.TXT"), 0x20);
}

// A file with other hard links is written in place, so that every link shows the new contents.
TEST(DosReplace, AHardLinkedFileIsReplacedInPlace) {
  Replace r;
  ASSERT_EQ(link((r.dir.path + "/OLD.TXT").c_str(), (r.dir.path + "/other").c_str()), 0);
  ino_t old_inode = inode_of(r.dir.path + "/OLD.TXT");
  r.start();
  EXPECT_TRUE(write_all(*r.machine, r.out, "new"));
  dos_close(r.machine->dos, r.in);
  EXPECT_TRUE(dos_close(r.machine->dos, r.out));
  EXPECT_EQ(read_host_file(r.dir.path + "/other"), "new");
  EXPECT_EQ(inode_of(r.dir.path + "/OLD.TXT"), old_inode);
}

// A writable file in a directory this user cannot write: no temporary can be
// made beside it, so the create empties it in place as DOS does.
TEST(DosReplace, AFileInADirectoryThatCannotBeWrittenIsReplacedInPlace) {
  TempDir dir;
  std::string sub = dir.path + "/locked";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  write_host_file(sub + "/file", "old contents");
  chmod(sub.c_str(), 0555);
  chmod((sub + "/file").c_str(), 0666);
  chmod(dir.path.c_str(), 0755);
  int status = exit_status_as_nobody([&] {
    if (access(sub.c_str(), W_OK) == 0) return 2;
    auto machine = start_machine(drive_config(dir.path));
    uint16_t out = 0;
    bool done = dos_create(machine->dos, "C:\\LOCKED\\FILE", 0, out) && write_all(*machine, out, "new") &&
                dos_close(machine->dos, out);
    return done ? 0 : 1;
  });
  if (status < 0 || status == 2) GTEST_SKIP() << "cannot run as a user without write permission here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_host_file(sub + "/file"), "new");
  EXPECT_EQ(host_names(sub), std::vector<std::string>{"file"});
}

// A copy given its source's own date and time gets the source's exact host
// modification time (any other date and time is set to the second), and the
// source's execute bits. A create under another name pairs with no source.
TEST(DosReplace, ACopyStampedAsItsSourceHasItsExactTime) {
  TempDir dir;
  std::string source = dir.path + "/prog.sh";
  write_host_file(source, "#!/bin/sh\n");
  chmod(source.c_str(), 0755);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  for (const char* sub : {"/same", "/later"}) mkdir((dir.path + sub).c_str(), 0755);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_TRUE(dos_find_first(machine->dos, "C:\\PROG.SH", 0));
  uint16_t time = machine->area[kFindTime] | machine->area[kFindTime + 1] << 8;
  uint16_t date = machine->area[kFindDate] | machine->area[kFindDate + 1] << 8;
  struct Case {
    const char* target;
    uint16_t time;
  };
  for (const Case& c : {Case{"C:\\SAME\\PROG.SH", time}, Case{"C:\\LATER\\PROG.SH", uint16_t(time + 1)},
                        Case{"C:\\SAME\\OTHER.SH", time}}) {
    uint16_t in = 0, out = 0;
    ASSERT_TRUE(dos_open(machine->dos, "C:\\PROG.SH", 0, in));
    ASSERT_TRUE(dos_create(machine->dos, c.target, 0, out)) << c.target;
    dos_close(machine->dos, in);
    EXPECT_TRUE(dos_set_file_time(machine->dos, out, c.time, date)) << c.target;
    EXPECT_TRUE(dos_close(machine->dos, out));
  }
  struct stat same, later, other;
  ASSERT_EQ(stat((dir.path + "/same/prog.sh").c_str(), &same), 0);
  ASSERT_EQ(stat((dir.path + "/later/prog.sh").c_str(), &later), 0);
  ASSERT_EQ(stat((dir.path + "/same/OTHER.SH").c_str(), &other), 0);
  EXPECT_EQ(same.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(same.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(later.st_mtim.tv_sec - 1700000000, 2 - 1700000000 % 2);
  EXPECT_EQ(later.st_mtim.tv_nsec, 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(same.st_mode & 0777, 0777u & ~mask);
  EXPECT_EQ(other.st_mode & 0777, 0666u & ~mask);
}

TEST(DosReplace, EntriesThatAreNeverOpenedCarryNoArchiveBit) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
  symlink("nowhere", (dir.path + "/dangling").c_str());
  write_host_file(dir.path + "/file", "f");
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_attributes(*machine, "C:\\FIFO"), 0x04);
  EXPECT_EQ(found_attributes(*machine, "C:\\DANGLING"), 0x04);
  EXPECT_EQ(found_attributes(*machine, "C:\\FILE"), 0x20);
}

// A replace keeps the old file's ACL and its extended attributes; the DOS
// attributes are the ones the create gave, and the ACL's mask stays a mask
// (the group gets no write it did not have).
TEST(DosReplace, AReplaceKeepsTheAclAndTheExtendedAttributes) {
  Replace r;
  std::string old = r.dir.path + "/OLD.TXT";
  chmod(old.c_str(), 0640);
  if (run_command("setfacl -m u:nobody:rw " + old + " 2>&1").status != 0) GTEST_SKIP() << "no setfacl or no ACLs here";
  ASSERT_EQ(setxattr(old.c_str(), "user.origin", "camera", 6, 0), 0);
  ASSERT_TRUE(set_host_dos_attrib(old, "0x22"));  // hidden
  std::string acl_before = run_command("getfacl -cp " + old).output;
  r.start();
  EXPECT_TRUE(write_all(*r.machine, r.out, std::string(700, 'n')));
  dos_close(r.machine->dos, r.in);
  EXPECT_TRUE(dos_close(r.machine->dos, r.out));
  EXPECT_EQ(r.old_file(), std::string(700, 'n'));
  EXPECT_EQ(run_command("getfacl -cp " + old).output, acl_before);
  char value[16] = {};
  EXPECT_EQ(getxattr(old.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_STREQ(value, "camera");
  EXPECT_EQ(found_attributes(*r.machine, "C:\\OLD.TXT"), 0x20);
}

// No one replaces a file they could not overwrite: as nobody, a root-owned
// 0644 file in a directory everyone may write is refused and stays as it was.
TEST(DosReplace, AFileThisUserMayNotWriteIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own the file and to become nobody";
  TempDir dir;
  std::string open_dir = dir.path + "/open";
  ASSERT_EQ(mkdir(open_dir.c_str(), 0777), 0);
  chmod(open_dir.c_str(), 0777);
  chmod(dir.path.c_str(), 0755);
  write_host_file(open_dir + "/passwd", "root's");
  chmod((open_dir + "/passwd").c_str(), 0644);
  int status = exit_status_as_nobody([&] {
    auto machine = start_machine(drive_config(dir.path));
    uint16_t out = 0;
    if (dos_create(machine->dos, "C:\\OPEN\\PASSWD", 0, out)) return 1;
    return host_names(open_dir) == std::vector<std::string>{"passwd"} ? 0 : 2;
  });
  ASSERT_GE(status, 0) << "cannot become nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_host_file(open_dir + "/passwd"), "root's");
}

// A file system with no free inode (or no space for the new file) refuses the
// replace: the create fails and the old file stays whole, never emptied in
// place. Made to fail through the host table, and on a real tmpfs whose
// inodes are used up where mounting is allowed.
TEST(DosReplace, NoRoomForTheNewFileRefusesTheReplace) {
  for (bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "tmpfs without inodes" : "the host table refusing");
    TempDir dir;
    std::string drive = dir.path;
    std::unique_ptr<ScopedTmpfs> tmpfs;
    if (mounted) {
      drive = dir.path + "/small";
      mkdir(drive.c_str(), 0755);
      if (!(tmpfs = std::make_unique<ScopedTmpfs>(drive, "1m,nr_inodes=8"))->mounted) continue;
    }
    write_host_file(drive + "/OLD.TXT", "old contents");
    for (int i = 0; mounted && i < 16; ++i) write_host_file(drive + "/fill" + std::to_string(i), "");
    auto machine = start_machine(drive_config(drive));
    if (!mounted) {
      machine->dos.host->calls.openat = [](int fd, const char* path, int flags, mode_t mode) {
        if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
          errno = ENOSPC;
          return -1;
        }
        return ::openat(fd, path, flags, mode);
      };
      machine->dos.host->calls.mkostemp = [](char*, int) {
        errno = ENOSPC;
        return -1;
      };
    }
    uint16_t out = 0;
    EXPECT_FALSE(dos_create(machine->dos, "C:\\OLD.TXT", 0, out));
    EXPECT_EQ(read_host_file(drive + "/OLD.TXT"), "old contents");
  }
}

// The new file's data is on disk before the rename that replaces the old one
// (fdatasync, then fsync of the directory); a copy to a new name is not
// synced, but when 68h committed it: then its data before it gets its name,
// and its directory at the next 0Dh, once for all the files named there; a
// move between file systems syncs its copy before it removes its source;
// --no-sync syncs nothing.
TEST(DosReplace, AReplaceIsSyncedBeforeItsRenameAndACommittedCopyBeforeItsName) {
  static std::vector<std::string> calls;
  for (bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synced" : "--no-sync");
    calls.clear();
    TempDir dir;
    write_host_file(dir.path + "/OLD.TXT", "old");
    write_host_file(dir.path + "/SRC.TXT", "src");
    mkdir((dir.path + "/TM").c_str(), 0755);
    DosConfig config = drive_config(dir.path);
    config.sync = sync;
    auto machine = start_machine(config);
    HostCalls& table = machine->dos.host->calls;
    table.fdatasync = [](int fd) { return calls.push_back("fdatasync"), ::fdatasync(fd); };
    table.fsync = [](int fd) { return calls.push_back("fsync"), ::fsync(fd); };
    table.renameat2 = [](int a, const char* from, int b, const char* to, unsigned flags) {
      return calls.push_back("rename"), ::renameat2(a, from, b, to, flags);
    };
    table.linkat = [](int a, const char* from, int b, const char* to, int flags) {
      return calls.push_back("link"), ::linkat(a, from, b, to, flags);
    };
    uint16_t out = 0;
    ASSERT_TRUE(dos_create(machine->dos, "C:\\OLD.TXT", 0, out));
    write_all(*machine, out, "new");
    EXPECT_TRUE(dos_close(machine->dos, out));
    EXPECT_EQ(calls, sync ? (std::vector<std::string>{"fdatasync", "link", "rename", "fsync"})
                          : (std::vector<std::string>{"link", "rename"}));
    calls.clear();
    ASSERT_TRUE(dos_create(machine->dos, "C:\\NEW.TXT", 0, out));
    write_all(*machine, out, "new");
    EXPECT_TRUE(dos_close(machine->dos, out));
    EXPECT_EQ(calls, std::vector<std::string>{"link"});
    // Committed: new names in two directories, a replace (whose directory
    // waits too) and a file with another hard link, written in place.
    link((dir.path + "/SRC.TXT").c_str(), (dir.path + "/TM/SRC.LNK").c_str());
    struct Committed {
      const char* path;
      std::vector<std::string> synced, unsynced;
    } committed[] = {
        {"C:\\ONE.TXT", {"fdatasync", "link"}, {"link"}},
        {"C:\\TWO.TXT", {"fdatasync", "link"}, {"link"}},
        {"C:\\TM\\THREE.TXT", {"fdatasync", "link"}, {"link"}},
        {"C:\\OLD.TXT", {"fdatasync", "link", "rename"}, {"link", "rename"}},
        {"C:\\SRC.TXT", {"fdatasync"}, {}},
    };
    for (const Committed& c : committed) {
      SCOPED_TRACE(c.path);
      calls.clear();
      ASSERT_TRUE(dos_create(machine->dos, c.path, 0, out));
      write_all(*machine, out, "new");
      EXPECT_TRUE(dos_commit(machine->dos, out));
      EXPECT_TRUE(dos_close(machine->dos, out));
      EXPECT_EQ(calls, sync ? c.synced : c.unsynced);
    }
    calls.clear();
    EXPECT_TRUE(dos_set_attributes(machine->dos, "C:\\SRC.TXT", 0));
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_TRUE(dos_disk_reset(machine->dos));
    EXPECT_EQ(calls, sync ? (std::vector<std::string>{"fsync", "fsync"}) : std::vector<std::string>{});
    calls.clear();
    EXPECT_TRUE(dos_disk_reset(machine->dos));
    EXPECT_EQ(calls, std::vector<std::string>{});
    calls.clear();
    table.unlinkat = [](int at, const char* path, int flags) { return calls.push_back("unlink"), ::unlinkat(at, path, flags); };
    machine->dos.faults.split_file_systems = true;
    EXPECT_TRUE(dos_rename(machine->dos, "C:\\NEW.TXT", "C:\\TM\\NEW.TXT"));
    EXPECT_EQ(calls, sync ? (std::vector<std::string>{"fdatasync", "link", "fsync", "unlink"})
                          : (std::vector<std::string>{"link", "unlink"}));
    EXPECT_EQ(read_host_file(dir.path + "/TM/NEW.TXT"), "new");
  }
}
