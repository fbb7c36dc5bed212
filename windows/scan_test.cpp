/*
 * Checks name splitting, directory grouping, the directory scan and the current directory path.
 * The scan tests build a tree of host files, reach it as drive C and read it into a pool table,
 * then compare the formatted lines, the table's slots or the pool's free total. File order within
 * a listing is not relied on, so lines are sorted before they are compared as a whole.
 */
#include "windows/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "windows/entry_line.h"
#include "windows/loading.h"

// A name splits at its first dot, but one that starts with a dot stays whole: .PROFILE fills all
// eight characters of the name and leaves the extension empty.
TEST(SplitName, NameAndExtensionOfAFindResult) {
  struct Case {
    const char* found;
    uint8_t attribute;
    const char* name;
    const char* extension;
  };
  for (const Case& c : {
           Case{"COMMAND.COM", 0, "COMMAND", "COM"},
           Case{"README", 0, "README", ""},
           Case{"OLD.BAK", kAttrDirectory, "OLD", "BAK"},
           Case{"ABCDEFGH.XYZ", 0, "ABCDEFGH", "XYZ"},
           Case{".", kAttrDirectory, ".", ""},
           Case{"..", kAttrDirectory, "..", ""},
           Case{".PROFILE", 0, ".PROFILE", ""},
       }) {
    DirEntry entry;
    entry.attribute = c.attribute;
    split_name(entry, c.found);
    EXPECT_STREQ(entry.name, c.name) << c.found;
    EXPECT_STREQ(entry.extension, c.extension) << c.found;
  }
}

TEST(GroupDirectoriesFirst, IsStableInBothGroups) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, 7);
  PoolRef table = window_record(program, 1).entries;
  // Directories are scattered among the seven slots, so both groups have gaps to close.
  for (int i : {2, 5, 6}) entry_at(program.pool, table, i).attribute = kAttrDirectory;
  group_directories_first(program.pool, table);
  std::string order;
  // Skipping four characters leaves the part of each name that tells the entries apart.
  for (int i = 1; i <= count_entries(program.pool, table); ++i) order += entry_at(program.pool, table, i).name + 4;
  // Directories 2, 5 and 6 come first, then 1, 3, 4 and 7, each group in its old order.
  EXPECT_EQ(order, "2561347");
  // Slot 8 is the closing null, which lies outside the range being reordered.
  EXPECT_EQ(table_slot(program.pool, table, 8), 0u);
}

namespace {

// Reads a directory as every caller does: fresh table, scan, grouped, unmarked.
struct Listing {
  // Holds the block the table ended up in, since a scan that outgrows the first block replaces it.
  PoolRef table = 0;
  bool read = false;
  // One formatted line per entry; lines[0] belongs to slot 1.
  std::vector<std::string> lines;
};

// The cluster size decides the K column: at 2,048 bytes a 3,000-byte file takes two clusters and
// shows 4K, a 10-byte file shows 2K and an empty one 0K.
Listing read_listing(Program& program, const char* path, uint32_t cluster = 2048) {
  Listing listing;
  listing.table = new_entry_table(program.pool);
  listing.read = read_directory_listing(program, path, listing.table);
  DiskSpace disk;
  disk.bytes_per_cluster = cluster;
  for (int i = 1; i <= count_entries(program.pool, listing.table); ++i)
    listing.lines.push_back(format_entry_line(entry_at(program.pool, listing.table, i), disk).bytes);
  return listing;
}

}  // namespace

TEST(ReadDirectory, SubDirectoryWithDotEntriesDirectoriesFirst) {
  HostTree tree;
  make_file(tree, "WORK/README", 10, Stamp{1980, 1, 1, 0, 0});
  make_file(tree, "WORK/LETTER.TXT", 3000);
  make_directory_at(tree, "WORK/OLD.BAK");
  make_file(tree, "WORK/EMPTY.DAT", 0);
  auto machine = drive_machine(tree);
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  Listing listing = read_listing(program, "C:\\WORK\\");
  EXPECT_TRUE(listing.read);
  ASSERT_EQ(listing.lines.size(), 6u);
  // Only the first 20 characters are compared, which leaves the date and time of the dot entries
  // out.
  EXPECT_EQ(listing.lines[0].substr(0, 20), ".            <DIR>  ");
  EXPECT_EQ(listing.lines[1].substr(0, 20), "..           <DIR>  ");
  EXPECT_EQ(listing.lines[2], "OLD      BAK <DIR>  031588  9:05   ");
  // The first three lines are the directories; the files after them are sorted because their scan
  // order is not fixed.
  std::vector<std::string> files(listing.lines.begin() + 3, listing.lines.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"EMPTY    DAT     0K 031588  9:05   ",
                                             "LETTER   TXT     4K 031588  9:05   ",
                                             "README           2K 010180  0:00   "}));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(entry_at(program.pool, listing.table, i).display_attribute, kUnmarked);
}

TEST(ReadDirectory, HiddenAndSystemEntriesAreListed) {
  HostTree tree;
  make_directory_at(tree, ".secret");
  make_file(tree, ".profile", 100);
  make_file(tree, "IO.SYS", 100);
  auto machine = drive_machine(tree);
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  // The result is kept until the end, so the checks that do not need stored attributes still run
  // where the file system refuses them.
  bool system_stored = dos_set_attributes(program.dos, "C:\\IO.SYS", kAttrSystem | kAttrHidden | kAttrReadOnly);
  Listing listing = read_listing(program, "C:\\");
  // A root directory has no dot entries, so just the three created ones are listed.
  ASSERT_EQ(listing.lines.size(), 3u);
  EXPECT_EQ(listing.lines[0].substr(13, 7), "<DIR>  ");
  std::string system_line;
  for (const std::string& line : listing.lines) {
    // IO.SYS is picked out by name, so it is not held to the H that the two dot names must show in
    // column 33.
    if (line.substr(0, 12) == "IO       SYS") system_line = line;
    else EXPECT_EQ(line[33], 'H') << line;
  }
  if (!system_stored) GTEST_SKIP() << "the file system stores no DOS attributes";
  EXPECT_EQ(system_line.substr(32), "SHR");
}

TEST(ReadDirectory, NothingFoundLeavesTheTableEmptyWithoutAMessage) {
  HostTree tree;
  auto machine = drive_machine(tree);
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  // An empty root and a missing directory both end at the first find, which counts as a successful
  // read of nothing.
  for (const char* path : {"C:\\", "C:\\MISSING\\"}) {
    Listing listing = read_listing(program, path);
    EXPECT_TRUE(listing.read) << path;
    EXPECT_EQ(table_slot(program.pool, listing.table, 1), 0u) << path;
  }
  // A message would have left a console snapshot, as it does when the pool is full.
  EXPECT_TRUE(machine->console.snapshots.empty());
}

TEST(ReadDirectory, TableGrowsPastItsRoomInsideThePool) {
  HostTree tree;
  const int files = 1100;
  // Counting from 10000 keeps every number at five digits, so sorting the names as text also sorts
  // them by number.
  for (int i = 0; i < files; ++i) make_file(tree, "BIG/F" + std::to_string(10000 + i) + ".DAT", 1);
  auto machine = drive_machine(tree);
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  // Taken before the table exists, so the final comparison covers the table's block as well as the
  // entries.
  uint32_t free_before = pool_free_total(program.pool);
  Listing listing = read_listing(program, "C:\\BIG\\");
  EXPECT_TRUE(listing.read);
  // The 1,100 files and the two dot entries make 1,102, more than the 1,025 a fresh table holds.
  ASSERT_EQ(listing.lines.size(), files + 2u);
  // The dot entries are directories and stay in front, so sorting starts after them.
  std::sort(listing.lines.begin() + 2, listing.lines.end());
  for (int i = 0; i < files; ++i)
    ASSERT_EQ(listing.lines[2 + i].substr(0, 12), "F" + std::to_string(10000 + i) + "   DAT");
  EXPECT_GE(table_room(program.pool, listing.table), files + 2);
  // The first table went back to the pool: releasing everything restores it whole.
  free_entries(program.pool, listing.table);
  EXPECT_EQ(pool_free_total(program.pool), free_before);
}

TEST(ReadDirectory, FullPoolShowsTheMessageAndLeavesTheTableEmpty) {
  HostTree tree;
  for (int i = 0; i < 1100; ++i) make_file(tree, "BIG/F" + std::to_string(10000 + i) + ".DAT", 1);
  // 12,000 bytes run out among the entries; 45,000 hold 1,025 entries but not the larger table.
  for (uint32_t pool_bytes : {12000u, 45000u}) {
    SCOPED_TRACE(pool_bytes);
    auto machine = drive_machine(tree, {}, pool_bytes);
    ASSERT_NE(machine, nullptr);
    Program& program = machine->program;
    // Enter is queued beforehand because the message comes up inside the read.
    push_key(machine->console, kKeyEnter);
    PoolRef table = new_entry_table(program.pool);
    PoolRef first_table = table;
    // Taken after the table is allocated: an equal total later means every entry went back while
    // the table itself stayed.
    uint32_t free_before = pool_free_total(program.pool);
    EXPECT_FALSE(read_directory(program, "C:\\BIG\\", table));
    // A failed growth must leave the caller's reference on the old block.
    EXPECT_EQ(table, first_table);
    EXPECT_EQ(table_slot(program.pool, table, 1), 0u);
    EXPECT_EQ(pool_free_total(program.pool), free_before);
    ASSERT_EQ(machine->console.snapshots.size(), 1u);
    EXPECT_TRUE(shows(machine->console.snapshots[0], 24, 1, "Out of memory, directory not read. "));
  }
}

// The path comes back in upper case with a closing backslash, whatever the case of the host names
// or the drive letter.
TEST(CurrentDirectory, CanonicalPathOfADrive) {
  HostTree tree;
  make_directory_at(tree, "work/sub");
  RunSetup setup;
  setup.start = "work/sub";
  auto machine = drive_machine(tree, setup);
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  PathText path;
  ASSERT_TRUE(get_current_directory(program, path));
  EXPECT_STREQ(path.bytes, "C:\\WORK\\SUB\\");
  ASSERT_TRUE(get_current_directory(program, path, 'c'));
  EXPECT_STREQ(path.bytes, "C:\\WORK\\SUB\\");
  ASSERT_TRUE(dos_change_directory(program.dos, "C:\\"));
  ASSERT_TRUE(get_current_directory(program, path, 'C'));
  // The root already ends in a backslash, so no second one is added.
  EXPECT_STREQ(path.bytes, "C:\\");
  // No drive Q is set up here, so the request is refused.
  EXPECT_FALSE(get_current_directory(program, path, 'Q'));
}
