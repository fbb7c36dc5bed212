#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/dos/dos_fixture.h"

namespace {

// The size that find first gives for one DOS path.
uint32_t found_size(DosMachine& machine, const std::string& path) {
  if (!dos_find_first(machine.dos, path.c_str(), 0x16)) return UINT32_MAX;
  const uint8_t* at = machine.area + kFindSize;
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// A drive with every kind of way out to the host directory beside it, and links that stay inside.
struct LinkedDrive {
  TempDir host;
  std::string drive = host.path + "/drive";
  std::string outside = host.path + "/outside";
  LinkedDrive() {
    mkdir(drive.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    mkdir((outside + "/deep").c_str(), 0755);
    write_host_file(outside + "/secret.txt", "secret");
    write_host_file(outside + "/tool", "#!/bin/sh\ntouch \"$0.ran\"\n");
    chmod((outside + "/tool").c_str(), 0755);
    mkdir((drive + "/real").c_str(), 0755);
    write_host_file(drive + "/real/file.txt", "inside");
    symlink("../outside", (drive + "/out").c_str());
    symlink(outside.c_str(), (drive + "/outabs").c_str());
    symlink("out", (drive + "/hop").c_str());
    symlink("hop", (drive + "/chain").c_str());
    symlink("real", (drive + "/inner").c_str());
    symlink("../../outside", (drive + "/real/up").c_str());
    symlink("../outside/secret.txt", (drive + "/secret").c_str());
    symlink("hop/secret.txt", (drive + "/chainf").c_str());
    symlink("../outside/tool", (drive + "/tool").c_str());
    symlink("real/file.txt", (drive + "/ok").c_str());
  }
};

}  // namespace

// A link whose target lies outside the drive's root is a system file of 0 bytes,
// as a dangling link is, and no call enters, opens or follows it.
TEST(DosLinks, NoCallFollowsALinkOffTheDrive) {
  LinkedDrive tree;
  auto machine = start_machine(drive_config(tree.drive));
  DosServices& dos = machine->dos;
  ExecBlock block{};
  uint16_t handle = 0;
  uint8_t attributes = 0;
  // Directory links: relative, absolute, a chain of links, one inside a directory reached through a link.
  for (std::string way : {"C:\\OUT", "C:\\OUTABS", "C:\\CHAIN", "C:\\INNER\\UP"}) {
    SCOPED_TRACE(way);
    EXPECT_EQ(found_attributes(*machine, way), kAttrSystem);
    EXPECT_EQ(found_size(*machine, way), 0u);
    EXPECT_FALSE(dos_change_directory(dos, way.c_str()));
    EXPECT_FALSE(dos_find_first(dos, (way + "\\*.*").c_str(), 0x16));
    EXPECT_FALSE(dos_find_first(dos, (way + "\\SECRET.TXT").c_str(), 0x16));
    EXPECT_FALSE(dos_make_directory(dos, (way + "\\NEW").c_str()));
    EXPECT_FALSE(dos_remove_directory(dos, (way + "\\DEEP").c_str()));
    EXPECT_FALSE(dos_create(dos, (way + "\\NEW.TXT").c_str(), 0, handle));
    EXPECT_FALSE(dos_open(dos, (way + "\\SECRET.TXT").c_str(), 0, handle));
    EXPECT_FALSE(dos_get_attributes(dos, (way + "\\SECRET.TXT").c_str(), attributes));
    EXPECT_FALSE(dos_set_attributes(dos, (way + "\\SECRET.TXT").c_str(), kAttrReadOnly));
    EXPECT_FALSE(dos_delete(dos, (way + "\\SECRET.TXT").c_str()));
    EXPECT_FALSE(dos_rename(dos, (way + "\\SECRET.TXT").c_str(), "C:\\TAKEN.TXT"));
    EXPECT_FALSE(dos_rename(dos, "C:\\REAL\\FILE.TXT", (way + "\\FILE.TXT").c_str()));
    EXPECT_FALSE(dos_execute(dos, (way + "\\TOOL").c_str(), block));
  }
  // File links: relative, and a chain through a directory link.
  for (const char* way : {"C:\\SECRET", "C:\\CHAINF", "C:\\TOOL"}) {
    SCOPED_TRACE(way);
    EXPECT_EQ(found_attributes(*machine, way), kAttrSystem);
    EXPECT_EQ(found_size(*machine, way), 0u);
    EXPECT_FALSE(dos_open(dos, way, 0, handle));
    EXPECT_FALSE(dos_open(dos, way, 2, handle));
    EXPECT_FALSE(dos_create(dos, way, 0, handle));
    EXPECT_FALSE(dos_get_attributes(dos, way, attributes));
    EXPECT_FALSE(dos_set_attributes(dos, way, kAttrReadOnly | kAttrHidden));
    EXPECT_FALSE(dos_execute(dos, way, block));
  }
  EXPECT_EQ(host_names(tree.outside), (std::vector<std::string>{"deep", "secret.txt", "tool"}));
  EXPECT_EQ(read_host_file(tree.outside + "/secret.txt"), "secret");
  struct stat st;
  ASSERT_EQ(stat((tree.outside + "/secret.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_LT(getxattr((tree.outside + "/secret.txt").c_str(), "user.DOSATTRIB", nullptr, 0), 0);
  // The link itself is renamed and deleted as a link; what it leads to stays.
  EXPECT_TRUE(dos_rename(dos, "C:\\SECRET", "C:\\MOVED"));
  ASSERT_EQ(lstat((tree.drive + "/MOVED").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(dos_delete(dos, "C:\\MOVED"));
  EXPECT_FALSE(host_exists(tree.drive + "/MOVED"));
  EXPECT_EQ(read_host_file(tree.outside + "/secret.txt"), "secret");
}

TEST(DosLinks, LinksWithinTheDriveAndOverTheHostRootLeadWhereTheyPoint) {
  LinkedDrive tree;
  auto machine = start_machine(drive_config(tree.drive));
  uint16_t handle = 0;
  EXPECT_EQ(found_attributes(*machine, "C:\\INNER"), kAttrDirectory);
  EXPECT_EQ(found_attributes(*machine, "C:\\OK"), kAttrArchive);
  EXPECT_EQ(found_size(*machine, "C:\\OK"), 6u);
  uint8_t attributes = 0;
  for (const char* way : {"C:\\OK", "C:\\INNER\\FILE.TXT"}) {
    EXPECT_TRUE(dos_get_attributes(machine->dos, way, attributes)) << way;
    EXPECT_EQ(attributes, kAttrArchive) << way;
  }
  ASSERT_TRUE(dos_open(machine->dos, "C:\\INNER\\FILE.TXT", 0, handle));
  EXPECT_TRUE(dos_close(machine->dos, handle));
  ASSERT_TRUE(dos_change_directory(machine->dos, "C:\\INNER"));
  // C: over the host root holds every target.
  DosConfig whole = drive_config(tree.drive);
  whole.drives.clear();
  auto root_machine = start_machine(whole);
  ASSERT_TRUE(dos_change_directory(root_machine->dos, "OUT"));
  ASSERT_TRUE(dos_open(root_machine->dos, "SECRET.TXT", 0, handle));
  EXPECT_TRUE(dos_close(root_machine->dos, handle));
}
