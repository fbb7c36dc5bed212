#include "screen/header.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/harness.h"

namespace {

// Both windows list files on drive C; window 1 is current.
std::unique_ptr<Machine> two_listings(uint32_t cluster, uint64_t free_clusters) {
  auto machine = window_machine();
  Program& program = machine->program;
  for (int w : {1, 2}) {
    give_listing(program, w, 3, 0);
    DiskSpace& disk = disk_space_of(program.pool, window_record(program, w));
    disk.bytes_per_cluster = cluster;
    disk.free_clusters.set(free_clusters);
  }
  return machine;
}

void set_sizes(Program& program, int w, std::initializer_list<uint64_t> sizes) {
  int i = 1;
  for (uint64_t size : sizes) entry_at(program.pool, window_record(program, w).entries, i++).size.set(size);
}

void mark(Program& program, int w, int i) { entry_at(program.pool, window_record(program, w).entries, i).display_attribute = kMarked; }

std::string status_row(const Program& program, int w) {
  int left = w == 1 ? 0 : 41;
  return row_text(program.video, 22, left + 1, left + 37);
}

}  // namespace

TEST(StatusLine, FiguresWithLargeClusters) {
  auto machine = two_listings(2048, 1000);
  Program& program = machine->program;
  set_sizes(program, 1, {1, 2049, 0});
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    6K     disk left: 2000K");
  for (int column = 0; column <= 38; ++column) {
    uint8_t want = (column == 0 || column == 38) ? 0x17 : 0x70;
    EXPECT_EQ(program.video.cells[22][column].attr, want) << column;
  }
  EXPECT_EQ(program.video.cells[22][0].ch, 0xDB);
  EXPECT_EQ(program.header.disk_left_k, 2000u);
}

TEST(StatusLine, SmallClustersCountHalfKOnceRoundedUp) {
  auto machine = two_listings(512, 9135);
  Program& program = machine->program;
  set_sizes(program, 1, {1, 1, 0});
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    1K     disk left: 4567K");
  set_sizes(program, 1, {1, 1, 1});
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    2K     disk left: 4567K");
}

TEST(StatusLine, FiguresBeyondFiveColumnsOfK) {
  auto machine = two_listings(4096, 58213ull * 256);
  Program& program = machine->program;
  set_sizes(program, 1, {5ull << 30, 0, 0});
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size: 5120M     disk left:58213M");
}

TEST(StatusLine, MarkedTotalReplacesDiskLeftUnlessItComesToZero) {
  auto machine = two_listings(2048, 1000);
  Program& program = machine->program;
  set_sizes(program, 1, {0, 2049, 100});
  mark(program, 1, 1);
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    6K     disk left: 2000K") << "a marked empty file counts 0 K";
  mark(program, 1, 2);
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    6K        marked:    4K");
}

TEST(StatusLine, MarkedTotalsAreKeptPerWindow) {
  auto machine = two_listings(2048, 1000);
  Program& program = machine->program;
  set_sizes(program, 1, {3000, 0, 0});
  set_sizes(program, 2, {5000, 0, 0});
  window_record(program, 1).dir_size.set(4);
  window_record(program, 2).dir_size.set(6);
  mark(program, 1, 1);
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    4K        marked:    4K");
  EXPECT_EQ(status_row(program, 2), "dir. size:    6K     disk left: 2000K");
  // Marking in the right window keeps the left window's total.
  program.windows.current_window = 2;
  mark(program, 2, 1);
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 2), "dir. size:    6K        marked:    6K");
  EXPECT_EQ(status_row(program, 1), "dir. size:    4K        marked:    4K");
  EXPECT_EQ(program.header.marked_k[1], 4u);
  EXPECT_EQ(program.header.marked_k[2], 6u);
}

TEST(StatusLine, EmptyListCountsZero) {
  auto machine = two_listings(2048, 1000);
  Program& program = machine->program;
  give_listing(program, 1, 0);
  update_window_totals(program);
  EXPECT_EQ(status_row(program, 1), "dir. size:    0K     disk left: 2000K");
}

TEST(StatusLine, OtherWindowIsRewrittenOnlyOnTheSameDrive) {
  for (uint16_t other_drive : {uint16_t{'D'}, kNoDrive}) {
    auto machine = two_listings(2048, 1000);
    Program& program = machine->program;
    window_record(program, 2).drive = other_drive;
    std::string before = status_row(program, 2);
    update_window_totals(program);
    EXPECT_EQ(status_row(program, 2), before) << "drive " << other_drive;
    EXPECT_EQ(status_row(program, 1), "dir. size:    0K     disk left: 2000K");
  }
}

namespace {

// Window 1 lists three 100-byte files on drive C of `tree`; window 2 has no directory.
std::unique_ptr<Machine> listing_on_drive(const HostTree& tree, const std::string& label) {
  RunSetup setup;
  setup.cluster = 2048;
  setup.free_bytes = 4 * 1024 * 1024;
  setup.label = label;
  auto machine = drive_machine(tree, setup);
  if (machine != nullptr) give_listing(machine->program, 1, 3);
  return machine;
}

}  // namespace

TEST(WindowHeader, RefreshShowsTheDriveOrTheLabelAndTheDiskFigures) {
  HostTree tree;
  struct Case {
    const char* label;
    std::string top;
  };
  const std::string drive_line = std::string(15, ' ') + "drive C" + std::string(15, ' ');
  for (const Case& c : {Case{"", drive_line}, Case{"           ", drive_line},
                        Case{"WORK DISK", std::string(14, ' ') + "WORK DISK" + std::string(14, ' ')}}) {
    auto machine = listing_on_drive(tree, c.label);
    ASSERT_NE(machine, nullptr);
    Program& program = machine->program;
    refresh_window_header(program);
    EXPECT_TRUE(shows(program.video, 0, 1, c.top, 0x1F)) << c.label;
    EXPECT_TRUE(shows(program.video, 22, 1, "dir. size:    6K     disk left: 4096K", 0x70));
    EXPECT_EQ(window_record(program, 1).dir_size.value(), 6u);
    EXPECT_EQ(disk_space_of(program.pool, window_record(program, 1)).bytes_per_cluster, 2048u);
  }
}

TEST(WindowHeader, RefreshRewritesTheOtherWindowOnTheSameDrive) {
  HostTree tree;
  auto machine = listing_on_drive(tree, "");
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  give_listing(program, 2, 1);
  window_record(program, 2).dir_size.set(9);
  refresh_window_header(program);
  EXPECT_TRUE(shows(program.video, 22, 42, "dir. size:    9K     disk left: 4096K", 0x70));
  EXPECT_EQ(window_record(program, 2).dir_size.value(), 9u) << "only refresh of its own changes it";
}

TEST(WindowHeader, InvalidDriveKeepsTheLastFigures) {
  HostTree tree;
  auto machine = listing_on_drive(tree, "");
  ASSERT_NE(machine, nullptr);
  Program& program = machine->program;
  DirWindow& window = window_record(program, 1);
  window.drive = 'Q';
  DiskSpace& disk = disk_space_of(program.pool, window);
  disk.bytes_per_cluster = 512;
  disk.free_clusters.set(100);
  EXPECT_FALSE(read_disk_space(program, 'Q', disk));
  refresh_window_header(program);
  EXPECT_EQ(disk.free_clusters.value(), 100u);
  EXPECT_TRUE(shows(program.video, 0, 16, "drive Q"));
  EXPECT_TRUE(shows(program.video, 22, 1, "dir. size:    2K     disk left:   50K"));
}
