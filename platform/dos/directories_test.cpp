#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"

TEST(DosDirectories, MakeAndRemove) {
  TempDir dir;
  mkdir((dir.path + "/full").c_str(), 0755);
  write_host_file(dir.path + "/full/file", "");
  mkdir((dir.path + "/real").c_str(), 0755);
  symlink("real", (dir.path + "/link").c_str());
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_TRUE(dos_make_directory(machine->dos, "newdir"));
  EXPECT_TRUE(host_exists(dir.path + "/NEWDIR"));
  EXPECT_FALSE(dos_make_directory(machine->dos, "C:\\NEWDIR"));      // exists
  EXPECT_FALSE(dos_make_directory(machine->dos, "C:\\NONE\\SUB"));   // no parent
  EXPECT_FALSE(dos_make_directory(machine->dos, "C:\\BAD NAME"));
  EXPECT_TRUE(dos_change_directory(machine->dos, "NEWDIR"));
  EXPECT_FALSE(dos_remove_directory(machine->dos, "C:\\NEWDIR"));   // the current directory stays
  EXPECT_TRUE(dos_change_directory(machine->dos, "\\"));
  EXPECT_FALSE(dos_remove_directory(machine->dos, "C:\\NEWDIR\\.\\"));
  EXPECT_TRUE(dos_remove_directory(machine->dos, "C:\\NEWDIR"));
  EXPECT_FALSE(host_exists(dir.path + "/NEWDIR"));
  EXPECT_FALSE(dos_remove_directory(machine->dos, "C:\\FULL"));     // not empty
  write_host_file(dir.path + "/real/kept", "kept");
  EXPECT_TRUE(dos_remove_directory(machine->dos, "C:\\LINK"));      // a link goes as the link
  EXPECT_FALSE(host_exists(dir.path + "/link"));
  EXPECT_EQ(read_host_file(dir.path + "/real/kept"), "kept");        // and what it leads to stays whole
  // Names of dots never reach the host, also where they would name an empty directory.
  mkdir((dir.path + "/bare").c_str(), 0755);
  for (const char* dots : {"C:\\FULL\\.", "C:\\FULL\\..", "C:\\", "\\", "C:\\REAL\\...", "C:\\BARE\\.", "C:\\BARE\\.\\"}) {
    EXPECT_FALSE(dos_remove_directory(machine->dos, dots)) << dots;
    EXPECT_FALSE(dos_delete(machine->dos, dots)) << dots;
  }
  EXPECT_TRUE(host_exists(dir.path + "/full"));
  EXPECT_TRUE(host_exists(dir.path + "/bare"));
}

namespace {

// The host's unlinkat, after another program has put a real directory where
// the link to be removed was.
int unlink_after_swap(int dir, const char* path, int flags) {
  unlinkat(dir, path, 0);
  mkdirat(dir, path, 0755);
  return system_host_calls().unlinkat(dir, path, flags);
}

}  // namespace

// A directory swapped in for a link between its look-up and its removal is
// refused, not removed: the link is removed as a link only.
TEST(DosDirectories, ADirectorySwappedInForALinkStays) {
  TempDir dir;
  mkdir((dir.path + "/real").c_str(), 0755);
  symlink("real", (dir.path + "/link").c_str());
  auto machine = start_machine(drive_config(dir.path));
  machine->dos.host->calls.unlinkat = unlink_after_swap;
  EXPECT_FALSE(dos_remove_directory(machine->dos, "C:\\LINK"));
  struct stat st;
  ASSERT_EQ(lstat((dir.path + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(host_exists(dir.path + "/real"));
}

TEST(DosDirectories, RenameAndMoveWithinADrive) {
  TempDir dir;
  write_host_file(dir.path + "/Annual Report.docx", "report");
  write_host_file(dir.path + "/a.txt", "a");
  write_host_file(dir.path + "/b.txt", "b");
  mkdir((dir.path + "/archive").c_str(), 0755);
  write_host_file(dir.path + "/archive/Annual Budget.docx", "budget");
  mkdir((dir.path + "/folder").c_str(), 0755);
  write_host_file(dir.path + "/target", "t");
  symlink("target", (dir.path + "/link").c_str());
  DosConfig config = drive_config(dir.path);
  add_drive(config, 'D', dir.path);
  auto machine = start_machine(config);

  EXPECT_FALSE(dos_rename(machine->dos, "C:\\A.TXT", "C:\\B.TXT"));  // never overwrites
  EXPECT_EQ(read_host_file(dir.path + "/b.txt"), "b");
  // Nor onto a name that differs only in case from a host name there.
  write_host_file(dir.path + "/archive/A.TXT", "other a");
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\A.TXT", "C:\\ARCHIVE\\A.TXT"));
  EXPECT_EQ(read_host_file(dir.path + "/a.txt"), "a");
  EXPECT_FALSE(host_exists(dir.path + "/archive/a.txt"));
  EXPECT_TRUE(dos_rename(machine->dos, "C:\\A.TXT", "c:\\c.txt"));
  EXPECT_EQ(read_host_file(dir.path + "/C.TXT"), "a");
  // A name the destination shows already is refused, also when another host name stands behind it.
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\ANNUAL~1.DOC", "C:\\ARCHIVE\\ANNUAL~1.DOC"));
  EXPECT_EQ(read_host_file(dir.path + "/Annual Report.docx"), "report");
  EXPECT_FALSE(host_exists(dir.path + "/archive/Annual Report.docx"));
  EXPECT_EQ(read_host_file(dir.path + "/archive/Annual Budget.docx"), "budget");
  // Moved under its own 8.3 name, the file keeps its long host name.
  EXPECT_TRUE(dos_rename(machine->dos, "C:\\ANNUAL~1.DOC", "C:\\FOLDER\\ANNUAL~1.DOC"));
  EXPECT_EQ(read_host_file(dir.path + "/folder/Annual Report.docx"), "report");
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\C.TXT", "D:\\C.TXT"));           // another drive
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\FOLDER", "C:\\ARCHIVE\\FOLDER"));  // a directory stays in its parent
  EXPECT_TRUE(dos_rename(machine->dos, "C:\\FOLDER", "C:\\FILES"));
  EXPECT_TRUE(host_exists(dir.path + "/FILES"));
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\C.TXT", "C:\\CON"));
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\C.TXT", "C:\\NUL.TXT"));
  EXPECT_FALSE(dos_rename(machine->dos, "C:\\NONE", "C:\\OTHER"));
  EXPECT_TRUE(dos_rename(machine->dos, "C:\\LINK", "C:\\ARCHIVE\\LINK"));  // the link moves, not its target
  EXPECT_EQ(read_host_file(dir.path + "/target"), "t");
  struct stat st;
  EXPECT_EQ(lstat((dir.path + "/archive/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}
