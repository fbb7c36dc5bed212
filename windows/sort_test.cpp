#include "windows/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/harness.h"

namespace {

struct Fields {
  const char* name;
  const char* extension;
  uint64_t size;
  uint16_t date;
  uint16_t time;
  bool directory;
};

PoolRef add_entry(Program& program, PoolRef table, int slot, const Fields& fields) {
  PoolRef ref = pool_new<DirEntry>(program.pool);
  uint8_t attribute = fields.directory ? kAttrDirectory : kAttrArchive;
  pool_record<DirEntry>(program.pool, ref) =
      make_entry(fields.name, fields.extension, attribute, fields.size, fields.date, fields.time);
  set_table_slot(program.pool, table, slot, ref);
  set_table_slot(program.pool, table, slot + 1, 0);
  return ref;
}

PoolRef make_table(Program& program, const std::vector<Fields>& rows) {
  PoolRef table = new_entry_table(program.pool);
  for (size_t k = 0; k < rows.size(); ++k) add_entry(program, table, static_cast<int>(k + 1), rows[k]);
  return table;
}

std::vector<PoolRef> slots_of(Program& program, PoolRef table) {
  std::vector<PoolRef> refs;
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) refs.push_back(table_slot(program.pool, table, i));
  return refs;
}

// The partition steps written out plainly with recursion: the order every faster
// or stack-driven form must reproduce, ties included.
void reference_quicksort(Program& program, std::vector<PoolRef>& s, EntryComparator cmp, uint32_t cluster, int low,
                         int high) {
  if (low >= high) return;
  auto entry = [&](PoolRef ref) -> const DirEntry& { return pool_record<DirEntry>(program.pool, ref); };
  int i = low, j = high;
  PoolRef pivot = s[high];
  do {
    while (i < j && cmp(entry(s[i]), entry(pivot), cluster) <= 0) ++i;
    while (j > i && cmp(entry(s[j]), entry(pivot), cluster) >= 0) --j;
    if (i < j) std::swap(s[i], s[j]);
  } while (i < j);
  std::swap(s[i], s[high]);
  reference_quicksort(program, s, cmp, cluster, low, i - 1);
  reference_quicksort(program, s, cmp, cluster, i + 1, high);
}

constexpr EntryComparator kComparators[] = {compare_by_name, compare_by_extension, compare_by_size, compare_by_date};

TEST(SortComparators, DirectoriesAfterFilesThenKey) {
  // Every key but the size would put the directory first.
  DirEntry d = make_entry("A", "", kAttrDirectory, 0, 10, 10);
  DirEntry f = make_entry("Z", "", kAttrArchive, 100, 1, 1);
  for (EntryComparator cmp : kComparators) {
    EXPECT_EQ(cmp(d, f, 512), 1);
    EXPECT_EQ(cmp(f, d, 512), -1);
  }
}

TEST(SortComparators, KeysAndTies) {
  auto entry = [](const char* name, const char* ext, uint64_t size, uint16_t date, uint16_t time) {
    return make_entry(name, ext, 0, size, date, time);
  };
  struct Case {
    EntryComparator cmp;
    DirEntry a, b;
    uint32_t cluster;
    int sign;  // of cmp(a, b)
    const char* what;
  };
  const Case cases[] = {
      {compare_by_name, entry("AB", "", 0, 0, 0), entry("ABC", "", 0, 0, 0), 512, -1, "prefix first"},
      {compare_by_name, entry("A", "Z", 0, 0, 0), entry("B", "A", 0, 0, 0), 512, -1, "name before extension"},
      {compare_by_name, entry("A", "", 0, 0, 0), entry("A", "TXT", 0, 0, 0), 512, -1, "empty extension first"},
      {compare_by_name, entry("\x80", "", 0, 0, 0), entry("Z", "", 0, 0, 0), 512, 1, "unsigned bytes"},
      {compare_by_name, entry("$X", "", 0, 0, 0), entry(".", "", 0, 0, 0), 512, -1, "dollar before the dot"},
      {compare_by_extension, entry("B", "", 0, 0, 0), entry("A", "C", 0, 0, 0), 512, -1, "no extension first"},
      {compare_by_extension, entry("B", "C", 0, 0, 0), entry("A", "C", 0, 0, 0), 512, 1, "then name"},
      {compare_by_size, entry("Z", "", 5000, 0, 0), entry("A", "", 100, 0, 0), 512, -1, "largest first"},
      {compare_by_size, entry("B", "", 1025, 0, 0), entry("A", "", 2048, 0, 0), 2048, 1, "same key: by name"},
      {compare_by_size, entry("A", "X", 1025, 0, 0), entry("A", "Y", 2048, 0, 0), 2048, 0, "same key and name"},
      {compare_by_size, entry("A", "", 1024, 0, 0), entry("B", "", 1025, 0, 0), 2048, 1, "keys 2 and 3"},
      {compare_by_size, entry("B", "", 64ull << 20, 0, 0), entry("A", "", 1000, 0, 0), 4096, -1, "64 MiB is large"},
      {compare_by_size, entry("B", "", 5ull << 32, 0, 0), entry("A", "", 1ull << 32, 0, 0), 4096, -1, "past 4 GiB"},
      {compare_by_date, entry("A", "", 0, 100, 5), entry("B", "", 0, 99, 60000), 512, -1, "newest date first"},
      {compare_by_date, entry("A", "", 0, 100, 5), entry("B", "", 0, 100, 6), 512, 1, "then newest time"},
      {compare_by_date, entry("A", "", 0, 0xFF00, 0), entry("B", "", 0, 0x0100, 0), 512, -1, "unsigned dates"},
      {compare_by_date, entry("A", "X", 9, 100, 6), entry("B", "", 0, 100, 6), 512, 0, "same stamp"},
  };
  for (const Case& c : cases) {
    int got = c.cmp(c.a, c.b, c.cluster);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.what;
  }
}

// Many small tables with many ties: the stack-driven sort with its shortcut for
// ranges already in order must leave every entry where the plain steps leave it.
TEST(SortEntries, SameOrderAsThePartitionSteps) {
  auto machine = bare_machine(60000);
  Program& program = machine->program;
  std::mt19937 random(12345);
  const char* names[] = {"A", "AB", "B", "ZZZZZZZZ", "."};
  const char* extensions[] = {"", "C", "TXT"};
  const uint64_t sizes[] = {0, 1, 1024, 1025, 2048, 2049, 70000, 64ull << 20};
  const uint32_t clusters[] = {512, 2048, 4096};
  for (int round = 0; round < 600; ++round) {
    int n = static_cast<int>(random() % 40);
    if (round % 50 == 0) n = round % 100 == 0 ? 1025 : 300;
    std::vector<Fields> rows;
    for (int k = 0; k < n; ++k)
      rows.push_back(Fields{names[random() % 5], extensions[random() % 3], sizes[random() % 8],
                           static_cast<uint16_t>(random() % 3), static_cast<uint16_t>(random() % 2),
                           random() % 4 == 0});
    PoolRef table = make_table(program, rows);
    EntryComparator cmp = kComparators[round % 4];
    uint32_t cluster = clusters[round % 3];
    // Every third round starts from a table already in order, partly disturbed.
    if (round % 3 == 1 && n > 1) {
      sort_entries(program.pool, table, cmp, cluster);
      PoolRef first = table_slot(program.pool, table, 1);
      set_table_slot(program.pool, table, 1, table_slot(program.pool, table, n));
      set_table_slot(program.pool, table, n, first);
    }
    std::vector<PoolRef> want = slots_of(program, table);
    if (n > 1) reference_quicksort(program, want, cmp, cluster, 0, n - 1);
    sort_entries(program.pool, table, cmp, cluster);
    ASSERT_EQ(slots_of(program, table), want) << "round " << round << ", " << n << " entries";
    for (PoolRef ref : slots_of(program, table)) pool_release(program.pool, ref);
    pool_release(program.pool, table);
  }
}

// A table grown past 1,025 entries comes out in the key's order, and entries
// that compare equal keep their reading order: here the names, which were
// given in reading order, ascend within every run of equal keys.
TEST(SortEntries, AGrownTableIsSortedStably) {
  constexpr int kEntries = 3000;
  auto machine = bare_machine(400000);
  Program& program = machine->program;
  PoolRef table = pool_allocate(program.pool, (kEntries + 2) * sizeof(PoolRef));
  ASSERT_NE(table, 0u);
  std::mt19937 random(99);
  for (int k = 0; k < kEntries; ++k) {
    std::string name = 'F' + std::to_string(10000 + k);
    add_entry(program, table, k + 1,
              Fields{name.c_str(), random() % 2 ? "TXT" : "", random() % 4 * 1000, static_cast<uint16_t>(random() % 5),
                     static_cast<uint16_t>(random() % 2), k % 10 == 0});
  }
  for (EntryComparator cmp : {compare_by_date, compare_by_size, compare_by_extension}) {
    std::vector<PoolRef> reading = slots_of(program, table);
    std::sort(reading.begin(), reading.end(), [&](PoolRef a, PoolRef b) {  // back to reading order
      return std::string(pool_record<DirEntry>(program.pool, a).name) < pool_record<DirEntry>(program.pool, b).name;
    });
    for (int k = 0; k < kEntries; ++k) set_table_slot(program.pool, table, k + 1, reading[k]);
    sort_entries(program.pool, table, cmp, 2048);
    std::vector<PoolRef> sorted = slots_of(program, table);
    ASSERT_EQ(sorted.size(), static_cast<size_t>(kEntries));
    for (int k = 0; k + 1 < kEntries; ++k) {
      const DirEntry& a = pool_record<DirEntry>(program.pool, sorted[k]);
      const DirEntry& b = pool_record<DirEntry>(program.pool, sorted[k + 1]);
      int order = cmp(a, b, 2048);
      ASSERT_LE(order, 0) << k;
      if (order == 0) {
        ASSERT_LT(std::string(a.name), std::string(b.name)) << k;
      }
    }
  }
}

TEST(SortEntries, DirectoriesLastThenByKeyWithMarksKept) {
  auto machine = bare_machine();
  Program& program = machine->program;
  PoolRef table = make_table(program, {{"B", "TXT", 10, 1, 1, false},
                                       {"SUB", "", 0, 1, 1, true},
                                       {"..", "", 0, 1, 1, true},
                                       {"A", "DOC", 10, 1, 1, false},
                                       {".", "", 0, 1, 1, true},
                                       {"A", "", 10, 1, 1, false}});
  entry_at(program.pool, table, 4).display_attribute = kMarked;  // A.DOC
  sort_entries(program.pool, table, compare_by_name, 512);
  EXPECT_EQ(entry_names(program, table), "A A.DOC B.TXT . .. SUB");
  EXPECT_EQ(entry_at(program.pool, table, 2).display_attribute, kMarked);
  EXPECT_EQ(entry_at(program.pool, table, 1).display_attribute, kUnmarked);
  sort_entries(program.pool, table, compare_by_extension, 512);
  EXPECT_EQ(entry_names(program, table), "A A.DOC B.TXT . .. SUB");
  EXPECT_EQ(entry_at(program.pool, table, 2).display_attribute, kMarked);
}

TEST(SortEntries, EmptyAndSingleTablesUnchanged) {
  auto machine = bare_machine();
  Program& program = machine->program;
  PoolRef empty = make_table(program, {});
  sort_entries(program.pool, empty, compare_by_name, 512);
  EXPECT_EQ(count_entries(program.pool, empty), 0);
  PoolRef one = make_table(program, {{"X", "", 0, 0, 0, false}});
  PoolRef only = table_slot(program.pool, one, 1);
  sort_entries(program.pool, one, compare_by_size, 512);
  EXPECT_EQ(slots_of(program, one), std::vector<PoolRef>{only});
}

// C:\WORK read in the order . .. ALPHA ZETA A.DOC A.TXT B.TXT C D.TXT (made in
// name order, so that DOS lists them so), on 2,048-byte clusters.
void make_sort_tree(const HostTree& tree) {
  make_directory_at(tree, "work/alpha", Stamp{1993, 1, 1, 0, 0});
  make_directory_at(tree, "work/zeta", Stamp{1995, 1, 1, 0, 0});
  make_file(tree, "work/a.doc", 100, Stamp{1991, 6, 1, 8, 0});
  make_file(tree, "work/a.txt", 2048, Stamp{1992, 5, 5, 10, 0});
  make_file(tree, "work/b.txt", 5000, Stamp{1990, 1, 1, 10, 0});
  make_file(tree, "work/c", 3000, Stamp{1989, 1, 1, 0, 0});
  make_file(tree, "work/d.txt", 1025, Stamp{1992, 5, 5, 8, 0});
}

TEST(SortWindow, EachKeyWithDirectoriesFirst) {
  HostTree tree;
  make_sort_tree(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  ASSERT_EQ(run_keys(*machine, {kKeyTab, kKeyDown, kKeyDown, shift_function_key(7), function_key(7), function_key(8),
                                kKeyDown, shift_function_key(8), 'Q'}),
            0);
  const std::vector<Snapshot>& screens = machine->console.snapshots;
  // Size keys 6, 4, 3, 3 and 2: A.TXT (2,048 bytes) and D.TXT (1,025) tie and go by name.
  EXPECT_EQ(listed_names(screens[4], 1), ". .. ALPHA ZETA B.TXT C A.TXT D.TXT A.DOC");
  EXPECT_EQ(listed_names(screens[5], 1), ". .. ALPHA ZETA A.DOC A.TXT B.TXT C D.TXT");
  EXPECT_EQ(listed_names(screens[6], 1), ". .. ALPHA ZETA C A.DOC A.TXT B.TXT D.TXT");
  // Newest first; A.TXT and D.TXT share their date and go by time. The dates of
  // "." and ".." are those of the host directories, so only the files are checked.
  std::string by_date = listed_names(screens[8], 1);
  EXPECT_EQ(by_date.substr(by_date.size() - 25), "A.TXT D.TXT A.DOC B.TXT C") << by_date;
  EXPECT_LT(by_date.find("ZETA"), by_date.find("ALPHA")) << by_date;
  for (int i : {4, 5, 6, 8}) {
    EXPECT_TRUE(shows(screens[i], 2, 2, "\x10")) << i;
    EXPECT_EQ(screens[i].cursor_row, 2) << i;
  }
  // Sorting leaves the menu and its selection as they were.
  EXPECT_TRUE(shows(screens[8], 24, 15, "Copy", 0x70));
}

TEST(SortWindow, MarksMoveWithTheirEntries) {
  HostTree tree;
  make_sort_tree(tree);
  auto machine = program_machine(tree, RunSetup{.start = "work"});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  Program& program = machine->program;
  PoolRef table = window_record(program, 1).entries;
  entry_at(program.pool, table, 5).display_attribute = kMarked;  // A.DOC
  entry_at(program.pool, table, 7).display_attribute = kMarked;  // B.TXT
  struct Case {
    KeyCode key;
    const char* marked;
  };
  for (const Case& c : {Case{shift_function_key(7), "B.TXT A.DOC"}, Case{function_key(8), "A.DOC B.TXT"},
                        Case{shift_function_key(8), "A.DOC B.TXT"}, Case{shift_function_key(7), "B.TXT A.DOC"}}) {
    sort_window(program, c.key);
    EXPECT_EQ(entry_names(program, table, kMarked), c.marked) << c.key;
  }
  EXPECT_EQ(entry_names(program, table), ". .. ALPHA ZETA B.TXT C A.TXT D.TXT A.DOC");
}

}  // namespace
