#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"

namespace {

std::string stored_value(const std::string& path) {
  char buffer[256];
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
  return n < 0 ? "(none)" : std::string(buffer, static_cast<size_t>(n));
}

// Samba's versioned form: hex string, version, switch, then the version's fields.
std::string versioned(const std::string& hex, uint16_t version, uint32_t attributes) {
  std::string value = hex + '\0';
  if (value.size() % 2 != 0) value += '\0';
  value += std::string{static_cast<char>(version), 0, static_cast<char>(version), 0};
  while (value.size() % 4 != 0) value += '\0';
  if (version != 1) value += std::string(4, '\x01');  // valid flags
  for (int i = 0; i < 4; ++i) value += static_cast<char>((attributes >> (8 * i)) & 0xFF);
  value += std::string(24, '\x07');
  return value;
}

}  // namespace

TEST(DosAttributes, SambaFormsDecode) {
  struct Case {
    std::string value;
    bool ok;
    uint32_t attributes;
  };
  const Case cases[] = {
      {"0x22", true, 0x22},
      {std::string("0x27\0", 5), true, 0x27},
      {versioned("0x23", 3, 0x23), true, 0x23},
      {versioned("", 4, 0x06), true, 0x06},
      {versioned("", 5, 0x20), true, 0x20},
      {versioned("0x1234", 3, 0x2004), true, 0x2004},
      {versioned("", 1, 0x01), true, 0x01},
      {"junk", false, 0},
      {"0x", false, 0},
      // Only hex digits after the prefix: what a number parser would also take is no value.
      {"0x-1", false, 0},
      {"0x+1", false, 0},
      {"0x 1", false, 0},
      {"0x0x1", false, 0},
      {"0x1g", false, 0},
      {" 0x1", false, 0},
      {"0x123456789", false, 0},
      {"0xFFFFFFFF", true, 0xFFFFFFFF},
      {"0Xa", true, 0x0A},
  };
  for (const Case& c : cases) {
    uint32_t attributes = 0;
    EXPECT_EQ(decode_dos_attrib(c.value, attributes), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(attributes, c.attributes) << c.value;
    }
  }
  // A versioned form keeps everything but its attribute field.
  std::string old = versioned("", 4, 0x26);
  std::string updated = encode_dos_attrib(old, 0x20);
  uint32_t attributes = 0;
  ASSERT_TRUE(decode_dos_attrib(updated, attributes));
  EXPECT_EQ(attributes, 0x20u);
  EXPECT_EQ(updated.size(), old.size());
  EXPECT_EQ(encode_dos_attrib("", 0x22), std::string("0x22\0", 5));
}

TEST(DosAttributes, PersistAcrossRunsAndAgreeWithSamba) {
  TempDir dir;
  write_host_file(dir.path + "/file", "x");
  write_host_file(dir.path + "/samba", "x");
  setxattr((dir.path + "/samba").c_str(), "user.DOSATTRIB", "0x6", 3, 0);  // Samba: hidden, system, archive cleared
  {
    auto machine = start_machine(drive_config(dir.path));
    EXPECT_TRUE(dos_set_attributes(machine->dos, "C:\\FILE", 0x26));
    EXPECT_EQ(stored_value(dir.path + "/file"), std::string("0x26\0", 5));
  }
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_attributes(*machine, "C:\\FILE"), 0x26);
  EXPECT_EQ(found_attributes(*machine, "C:\\SAMBA"), 0x06);
  uint8_t attributes = 0;
  ASSERT_TRUE(dos_get_attributes(machine->dos, "C:\\SAMBA", attributes));
  EXPECT_EQ(attributes, 0x06);
  EXPECT_EQ(stored_value(dir.path + "/samba"), "0x6");  // reading writes nothing

  // Samba's bits beyond DOS's stay when this program changes the DOS ones.
  std::string value = versioned("", 4, 0x1206);  // offline, sparse, hidden, system
  setxattr((dir.path + "/samba").c_str(), "user.DOSATTRIB", value.data(), value.size(), 0);
  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\SAMBA", 0x20));
  uint32_t stored = 0;
  ASSERT_TRUE(decode_dos_attrib(stored_value(dir.path + "/samba"), stored));
  EXPECT_EQ(stored, 0x1220u);
}

// A value in no Samba form counts as none stored: the file shows the archive
// bit only, and writing to it leaves the value alone; changing the attributes
// replaces it.
TEST(DosAttributes, AValueInNoSambaFormCountsAsNoneAndStaysUntilTheAttributesChange) {
  TempDir dir;
  write_host_file(dir.path + "/odd", "x");
  setxattr((dir.path + "/odd").c_str(), "user.DOSATTRIB", "0x-1", 4, 0);
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_attributes(*machine, "C:\\ODD"), 0x20);
  uint16_t handle = 0, moved = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\ODD", 2, handle));
  ASSERT_TRUE(dos_write(machine->dos, handle, "y", 1, moved));
  ASSERT_TRUE(dos_close(machine->dos, handle));
  EXPECT_EQ(stored_value(dir.path + "/odd"), "0x-1");
  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\ODD", 0x02));
  EXPECT_EQ(stored_value(dir.path + "/odd"), std::string("0x2\0", 4));
  EXPECT_EQ(found_attributes(*machine, "C:\\ODD"), 0x02);
}

TEST(DosAttributes, ArchiveShowsEveryChangeSinceItWasCleared) {
  TempDir dir;
  std::string file = dir.path + "/data";
  write_host_file(file, "one");
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_attributes(*machine, "C:\\DATA"), 0x20);  // nothing stored: archive
  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\DATA", 0x00));
  EXPECT_EQ(found_attributes(*machine, "C:\\DATA"), 0x00);
  ASSERT_TRUE(dos_rename(machine->dos, "C:\\DATA", "C:\\RENAMED"));  // a rename changes no attribute
  EXPECT_EQ(found_attributes(*machine, "C:\\RENAMED"), 0x00);
  write_host_file(dir.path + "/RENAMED", "changed by another program");
  EXPECT_EQ(found_attributes(*machine, "C:\\RENAMED"), 0x20);

  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\RENAMED", 0x00));
  uint16_t handle = 0, moved = 0;
  ASSERT_TRUE(dos_open(machine->dos, "C:\\RENAMED", 2, handle));
  dos_write(machine->dos, handle, "x", 1, moved);
  dos_close(machine->dos, handle);
  EXPECT_EQ(found_attributes(*machine, "C:\\RENAMED"), 0x20);
  EXPECT_EQ(stored_value(dir.path + "/RENAMED"), std::string("0x20\0", 5));  // written through the layer
}

// A copy that 68h committed keeps what it read: when its source's archive bit
// is cleared afterwards, a change made to the source while or after it was
// copied, or another file put under its name, still shows the bit (and the
// clear fails, as any that leaves another bit than asked), and an unchanged
// source loses it. A later clear, with no copy between, takes the
// file as it is.
TEST(DosAttributes, ACommittedCopyRecordsTheSourceItRead) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
    uint8_t after;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, 0x00},
      {"appended to", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, 0x20},
      {"replaced by a rename",
       [](const std::string& path) {
         write_host_file(path + ".new", "other");
         rename((path + ".new").c_str(), path.c_str());
       },
       0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_host_file(dir.path + "/SRC", "contents");
    mkdir((dir.path + "/SAVE").c_str(), 0755);
    auto machine = start_machine(drive_config(dir.path));
    DosServices& dos = machine->dos;
    uint16_t in = 0, out = 0, got = 0, put = 0;
    char bytes[16];
    ASSERT_TRUE(dos_open(dos, "C:\\SRC", 0, in));
    ASSERT_TRUE(dos_create(dos, "C:\\SAVE\\SRC", 0, out));
    ASSERT_TRUE(dos_read(dos, in, bytes, sizeof bytes, got));
    ASSERT_TRUE(dos_write(dos, out, bytes, got, put));
    dos_close(dos, in);
    ASSERT_TRUE(dos_commit(dos, out));
    ASSERT_TRUE(dos_close(dos, out));
    c.change(dir.path + "/SRC");
    // As ever, 4301h fails when the entry keeps another bit than asked.
    EXPECT_EQ(dos_set_attributes(dos, "C:\\SRC", 0x00), c.after == 0x00);
    EXPECT_EQ(found_attributes(*machine, "C:\\SRC"), c.after);
    ASSERT_TRUE(dos_set_attributes(dos, "C:\\SRC", 0x00));
    EXPECT_EQ(found_attributes(*machine, "C:\\SRC"), 0x00);
  }
}

TEST(DosAttributes, ReadOnlyThroughPermissions) {
  TempDir dir;
  std::string file = dir.path + "/shared";
  write_host_file(file, "x");
  chmod(file.c_str(), 0664);
  mkdir((dir.path + "/sub").c_str(), 0755);
  mode_t old_mask = umask(002);  // the layer reads it as it starts
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\SHARED", 0x21));
  struct stat st;
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\SHARED", 0x20));
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0664u);  // as chmod +w under the umask
  umask(old_mask);

  ASSERT_TRUE(dos_set_attributes(machine->dos, "C:\\SUB", 0x11));  // the directory bit is masked off
  stat((dir.path + "/sub").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // a directory keeps its permissions
  EXPECT_EQ(found_attributes(*machine, "C:\\SUB"), 0x11);
  for (const char* dots : {"C:\\SUB\\.", "C:\\SUB\\..", "C:\\...", "C:\\"})
    EXPECT_FALSE(dos_set_attributes(machine->dos, dots, 0x02)) << dots;
  ASSERT_TRUE(dos_change_directory(machine->dos, "C:\\SUB"));
  for (const char* dots : {"C:\\SUB\\.\\", "C:\\SUB\\..\\SUB\\.\\", ".", "", "C:"})  // each means SUB itself
    EXPECT_FALSE(dos_set_attributes(machine->dos, dots, 0x02)) << dots;
  EXPECT_EQ(found_attributes(*machine, "C:\\SUB"), 0x11);
}

// Linux refuses user extended attributes on a file its owner may not write,
// except to root: an ordinary owner must still be able to hide a protected file.
TEST(DosAttributes, TheOwnerStoresAttributesOnAReadOnlyFile) {
  TempDir dir;
  chmod(dir.path.c_str(), 0777);
  int status = exit_status_as_nobody([&] {
    std::string file = dir.path + "/mine";
    write_host_file(file, "x");
    chmod(file.c_str(), 0444);
    auto machine = start_machine(drive_config(dir.path));
    bool stored = dos_set_attributes(machine->dos, "C:\\MINE", 0x23);
    struct stat st;
    stat(file.c_str(), &st);
    return stored && found_attributes(*machine, "C:\\MINE") == 0x23 && (st.st_mode & 0777) == 0444 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Without extended attributes only read-only can be stored; asking for more fails
// instead of seeming to work. ramfs is such a file system; mounting it needs root.
TEST(DosAttributes, AFileSystemWithoutExtendedAttributes) {
  TempDir dir;
  std::string mount_point = dir.path + "/ram";
  mkdir(mount_point.c_str(), 0755);
  if (mount("none", mount_point.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "ramfs cannot be mounted here";
  write_host_file(mount_point + "/file", "x");
  write_host_file(mount_point + "/.dot", "x");
  {
    auto machine = start_machine(drive_config(mount_point));
    EXPECT_EQ(found_attributes(*machine, "C:\\FILE"), 0x20);
    EXPECT_EQ(found_attributes(*machine, "C:\\DOT~1"), 0x22);
    EXPECT_TRUE(dos_set_attributes(machine->dos, "C:\\FILE", 0x21));
    EXPECT_EQ(found_attributes(*machine, "C:\\FILE"), 0x21);
    EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\FILE", 0x23));  // hidden cannot be stored
    EXPECT_FALSE(dos_set_attributes(machine->dos, "C:\\FILE", 0x00));  // nor a cleared archive bit
    EXPECT_EQ(found_attributes(*machine, "C:\\FILE"), 0x20);  // read-only went as asked, archive stays
  }
  umount2(mount_point.c_str(), MNT_DETACH);
}

// The reader of a listing: relative to the directory, by path where the kernel
// has no relative read, and by read_attributes all agree; entries that cannot
// keep attributes are not asked.
TEST(DosAttributes, AListingReadsWhatAPathReadReads) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* stored;  // nullptr: nothing stored
    mode_t mode;
    uint8_t want;
  };
  const Case cases[] = {
      {"plain", nullptr, 0644, 0x20},      {"hidden", "0x22", 0644, 0x22},   {".dot", nullptr, 0644, 0x22},
      {"locked", "0x20", 0444, 0x21},      {"cleared", "0x0", 0644, 0x00},  {"versioned", nullptr, 0644, 0x07},
  };
  for (const Case& c : cases) {
    std::string path = dir.path + "/" + c.name;
    write_host_file(path, "x");
    if (c.stored != nullptr) setxattr(path.c_str(), "user.DOSATTRIB", c.stored, std::strlen(c.stored) + 1, 0);
    chmod(path.c_str(), c.mode);
  }
  std::string value = versioned("", 4, 0x07);
  setxattr((dir.path + "/versioned").c_str(), "user.DOSATTRIB", value.data(), value.size(), 0);
  mkdir((dir.path + "/sub").c_str(), 0755);
  setxattr((dir.path + "/sub").c_str(), "user.DOSATTRIB", "0x12", 5, 0);
  ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);

  int dir_fd = open(dir.path.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(dir_fd, 0);
  EntryAttributeReader relative{.dir_fd = dir_fd, .dir = dir.path};
  EntryAttributeReader by_path{.dir_fd = dir_fd, .dir = dir.path, .relative = false};
  auto all_agree = [&](const std::string& name, uint8_t want) {
    struct stat st;
    stat((dir.path + "/" + name).c_str(), &st);
    bool dot = name[0] == '.';
    EXPECT_EQ(read_entry_attributes(relative, name, st, dot), want) << name;
    EXPECT_EQ(read_entry_attributes(by_path, name, st, dot), want) << name;
    EXPECT_EQ(read_attributes(system_host_calls(), dir.path + "/" + name, st, dot), want) << name;
  };
  for (const Case& c : cases) all_agree(c.name, c.want);
  all_agree("sub", 0x12);
  uint32_t reads = relative.reads;
  all_agree("fifo", 0x04);
  EXPECT_EQ(relative.reads, reads) << "a FIFO can keep no attributes: it is not asked";
  close(dir_fd);
}

// A file system that keeps no user attributes says so at the first read of a
// listing: its other entries are not asked, those of another file system are.
TEST(DosAttributes, AListingAsksAFileSystemWithoutThemOnce) {
  TempDir dir;
  std::string ram = dir.path + "/ram";
  mkdir(ram.c_str(), 0755);
  if (mount("none", ram.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "ramfs cannot be mounted here";
  for (const char* name : {"/a", "/b", "/c"}) write_host_file(ram + name, "x");
  write_host_file(dir.path + "/hidden", "x");
  setxattr((dir.path + "/hidden").c_str(), "user.DOSATTRIB", "0x22", 5, 0);

  auto list = [](const std::string& at, const std::vector<std::string>& names, EntryAttributeReader& reader) {
    reader.dir = at;
    reader.dir_fd = open(at.c_str(), O_PATH | O_DIRECTORY);
    std::vector<int> attributes;
    for (const std::string& name : names) {
      struct stat st;
      stat((at + "/" + name).c_str(), &st);
      attributes.push_back(read_entry_attributes(reader, name, st, false));
    }
    close(reader.dir_fd);
    return attributes;
  };
  EntryAttributeReader in_ram;
  EXPECT_EQ(list(ram, {"a", "b", "c"}, in_ram), (std::vector<int>{0x20, 0x20, 0x20}));
  EXPECT_EQ(in_ram.reads, 1u);
  // The mount point answers for ramfs, the file beside it for the file system it is on.
  EntryAttributeReader around;
  EXPECT_EQ(list(dir.path, {"ram", "hidden"}, around), (std::vector<int>{0x10, 0x22}));
  EXPECT_EQ(around.reads, 2u);
  umount2(ram.c_str(), MNT_DETACH);
}

// Where the kernel has no getxattrat, the calls that look at one entry read
// its stored bits through the directory they reached, by its /proc path, and
// ask the kernel for the relative read once only.
TEST(DosAttributes, CallsReadThemWhereTheKernelHasNoRelativeRead) {
  static int relative_reads = 0;
  relative_reads = 0;
  TempDir dir;
  write_host_file(dir.path + "/HIDDEN.TXT", "x");
  write_host_file(dir.path + "/LOCKED.TXT", "x");
  setxattr((dir.path + "/HIDDEN.TXT").c_str(), "user.DOSATTRIB", "0x22", 5, 0);
  setxattr((dir.path + "/LOCKED.TXT").c_str(), "user.DOSATTRIB", "0x21", 5, 0);  // read-only by its stored bit alone
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_NE(machine, nullptr);
  DosServices& dos = machine->dos;
  dos.host->calls.getxattrat = [](int, const char*, const char*, void*, size_t) -> ssize_t {
    ++relative_reads;
    errno = ENOSYS;
    return -1;
  };
  uint8_t attributes = 0;
  ASSERT_TRUE(dos_get_attributes(dos, "C:\\HIDDEN.TXT", attributes));
  EXPECT_EQ(attributes, 0x22);
  ASSERT_TRUE(dos_get_attributes(dos, "C:\\LOCKED.TXT", attributes));
  EXPECT_EQ(attributes, 0x21);
  uint16_t handle = 0;
  EXPECT_FALSE(dos_open(dos, "C:\\LOCKED.TXT", 2, handle));
  EXPECT_FALSE(dos_create(dos, "C:\\LOCKED.TXT", 0x20, handle));
  EXPECT_FALSE(dos_delete(dos, "C:\\LOCKED.TXT"));
  EXPECT_EQ(read_host_file(dir.path + "/LOCKED.TXT"), "x");
  EXPECT_EQ(relative_reads, 1);
}
