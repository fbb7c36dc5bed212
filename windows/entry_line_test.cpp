#include "windows/entry_line.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/harness.h"

namespace {

std::string entry_line(const DirEntry& entry, uint32_t cluster = 2048) {
  DiskSpace disk;
  disk.bytes_per_cluster = cluster;
  return format_entry_line(entry, disk).bytes;
}

std::string size_field(uint64_t size, uint32_t cluster) {
  DiskSpace disk;
  disk.bytes_per_cluster = cluster;
  return format_size_k(size, disk).bytes;
}

}  // namespace

TEST(EntryLine, ColumnsOfAFileAndOfADirectory) {
  EXPECT_EQ(entry_line(make_entry("COMMAND", "COM", kAttrArchive, 25307)),
            "COMMAND  COM    26K 031588  9:05   ");
  EXPECT_EQ(entry_line(make_entry("OLD", "BAK", kAttrDirectory | kAttrHidden, 4096)),
            "OLD      BAK <DIR>  031588  9:05 H ");
  EXPECT_EQ(entry_line(make_entry("..", "", kAttrDirectory, 0)), "..           <DIR>  031588  9:05   ");
}

TEST(EntryLine, NameWithoutExtensionLeavesItsColumnsBlank) {
  std::string line = entry_line(make_entry("README", "", 0, 10));
  EXPECT_EQ(line.size(), 35u);
  EXPECT_EQ(line.substr(0, 13), "README       ");
}

TEST(EntryLine, SystemHiddenAndReadOnlyFlags) {
  struct Case {
    uint8_t attribute;
    const char* flags;
  };
  for (const Case& c : {Case{0, "   "}, Case{kAttrSystem, "S  "}, Case{kAttrHidden, " H "}, Case{kAttrReadOnly, "  R"},
                        Case{kAttrSystem | kAttrHidden | kAttrReadOnly | kAttrArchive, "SHR"}})
    EXPECT_EQ(entry_line(make_entry("IO", "SYS", c.attribute, 1)).substr(32), c.flags) << int{c.attribute};
}

TEST(EntryLine, DatesAndTimes) {
  struct Case {
    uint16_t date, time;
    const char* shown;  // columns 20 to 31
  };
  for (const Case& c : {
           Case{dos_date(1980, 1, 1), dos_time(0, 0), "010180  0:00"},
           Case{dos_date(1988, 3, 15), dos_time(9, 5), "031588  9:05"},
           Case{dos_date(2001, 12, 31), dos_time(23, 59), "123101 23:59"},
           Case{dos_date(2107, 11, 9), dos_time(12, 0), "110907 12:00"},
       })
    EXPECT_EQ(entry_line(make_entry("A", "", 0, 0, c.date, c.time)).substr(20, 12), c.shown);
}

TEST(SizeField, RoundsUpToWholeClustersThenToK) {
  struct Case {
    uint64_t bytes;
    uint32_t cluster;
    const char* want;
  };
  for (const Case& c : {
           Case{0, 2048, "    0K"},
           Case{1, 2048, "    2K"},
           Case{2049, 2048, "    4K"},
           Case{1, 512, "    1K"},
           Case{600, 512, "    1K"},
           Case{1100, 512, "    2K"},
           Case{1024, 512, "    1K"},
           Case{32768ull * 1024, 4096, "32768K"},
           Case{5ull << 30, 4096, " 5120M"},
       })
    EXPECT_EQ(size_field(c.bytes, c.cluster), c.want) << c.bytes << " bytes, clusters of " << c.cluster;
}
