#include "commands/copy_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDate = dos_date(1991, 6, 30);
constexpr uint16_t kTime = dos_time(23, 59) | 29;  // 23:59:58

int open_descriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.substr(text.empty() ? 0 : 1);
}

// Drive C over one tree, started in C:\WORK\; drive D over another, whose
// SAVE directory is the destination, with the cluster and free space given.
struct Engine {
  HostTree c_tree, d_tree;
  std::unique_ptr<Machine> machine;
  uint32_t pool_before = 0;
  int descriptors_before = 0;

  Engine() {
    make_directory_at(c_tree, "work");
    make_directory_at(d_tree, "save");
  }
  fs::path work(const std::string& name) const { return c_tree.root / "work" / name; }
  fs::path save(const std::string& name) const { return d_tree.root / "save" / name; }

  // Starts the machine once the trees are filled; extra mounts come after C and D.
  void start(uint32_t cluster = 2048, int64_t free_bytes = -1, uint32_t pool_bytes = 55768,
             std::vector<DriveMount> extra = {}, uint32_t pool_limit = 0) {
    std::vector<DriveMount> mounts = {tree_mount('C', c_tree), tree_mount('D', d_tree, cluster, free_bytes)};
    mounts.insert(mounts.end(), extra.begin(), extra.end());
    machine = machine_with_mounts(mounts, c_tree.root / "work");
    ASSERT_NE(machine, nullptr);
    prepare_records(*machine, pool_bytes, pool_limit);
    pool_before = pool_free_total(program().pool);
    descriptors_before = open_descriptors();
  }
  Program& program() { return machine->program; }
  void keys(const std::string& typed) { push_text(machine->console, typed); }

  bool copy(const char* name, const char* destination = "D:\\SAVE\\", const CopyProgress& progress = {}) {
    return copy_file(program(), "C:\\WORK\\", name, kDate, kTime, destination, progress);
  }
  // Row 24 of every screen that waited for a key, in order.
  std::vector<std::string> dialogue() const {
    std::vector<std::string> texts;
    for (const Snapshot& screen : machine->console.snapshots) texts.push_back(trimmed(row_text(screen, 24)));
    return texts;
  }
  // Nothing stays taken: the pool's free total and the open handles are as before.
  void expect_all_given_back() {
    EXPECT_EQ(pool_free_total(program().pool), pool_before);
    EXPECT_EQ(open_descriptors(), descriptors_before);
  }
  // The DOS date and time of a destination file.
  std::pair<uint16_t, uint16_t> stamp_of(const std::string& dos_path) {
    const uint8_t* area = program().startup.transfer_area;
    if (!dos_find_first(program().dos, dos_path.c_str(), 0x06)) return {0, 0};
    return {uint16_t(area[kFindDate] | area[kFindDate + 1] << 8), uint16_t(area[kFindTime] | area[kFindTime + 1] << 8)};
  }
};

// The buffer the Part sizes from the pool as it stands now.
uint32_t expected_buffer(const MemoryPool& pool) {
  uint32_t usable = std::min<uint32_t>(pool_largest_free(pool) - 4, 65535);
  return usable / 512 * 512;
}

// Takes every free block of the pool but one of `left` bytes (header included).
void leave_one_free_block(MemoryPool& pool, uint32_t left) {
  PoolRef kept = pool_allocate(pool, left - 4);
  ASSERT_NE(kept, 0u);
  while (uint32_t largest = pool_largest_free(pool)) pool_allocate(pool, largest - 4);
  pool_release(pool, kept);
  ASSERT_EQ(pool_largest_free(pool), left);
}

}  // namespace

// Sizes are rounded up to whole clusters and compared in the header's unit:
// K for clusters above 512 bytes, else 512-byte units; all in 64 bits.
TEST(CheckSpace, RoundsToClustersAndComparesInTheHeadersUnit) {
  constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
  struct Case {
    uint32_t cluster;
    int64_t free_bytes;
    uint64_t size;
    bool fits;
  } cases[] = {
      {2048, 8 * 2048, 15000, true},  {2048, 7 * 2048, 15000, false}, {2048, 8 * 2048, 16384, true},
      {2048, 8 * 2048, 16385, false}, {512, 2 * 512, 1000, true},     {512, 512, 1000, false},
      {512, 0, 0, true},              {32768, 0, 0, true},            {32768, 32768, 1, true},
      {4096, 1024 * kGiB, 5 * kGiB, true}, {4096, 5 * kGiB - 4096, 5 * kGiB, false},
      // Below 4 GiB less a cluster, as in 32 bits; above it, no wrap to a small size.
      {2048, 4 * kGiB - 2048, 4 * kGiB - 2049, true}, {2048, 4 * kGiB - 4096, 4 * kGiB - 2049, false},
      {2048, 4096, 4 * kGiB - 2047, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.free_bytes << " free in clusters of " << c.cluster);
    Engine e;
    e.start(c.cluster, c.free_bytes);
    give_listing(e.program(), 1, 1, c.size);
    e.keys("x");
    EXPECT_EQ(check_space(e.program(), "D:\\SAVE\\", 1), c.fits);
    std::vector<std::string> shown;
    if (!c.fits) shown.push_back(waiting("insufficient disk space to continue"));
    EXPECT_EQ(e.dialogue(), shown);
  }
}

// Drives A and B are floppies: the user may put in another disk, which is not
// measured again. A drive that does not exist stops the command.
TEST(CheckSpace, AFullFloppyAsksForAnotherDisk) {
  const std::string question = "insufficient space, do you wish to change disk? (Y/N)";
  struct Case {
    const char* destination;
    const char* keys;
    bool result;
    std::vector<std::string> shown;
  } cases[] = {
      {"B:\\", "yx", true, {question, waiting("change disk now ")}},
      {"B:\\", "Y ", true, {question, waiting("change disk now ")}},
      {"B:\\", "n", false, {question}},
      {"B:\\", "\r", false, {question}},
      {"E:\\", "x", false, {waiting("destination drive invalid")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.destination << " " << c.keys);
    Engine e;
    HostTree floppy;
    e.start(2048, -1, 55768, {tree_mount('B', floppy, 512, 1024)});
    give_listing(e.program(), 1, 1, 1025);
    e.keys(c.keys);
    EXPECT_EQ(check_space(e.program(), c.destination, 1), c.result);
    EXPECT_EQ(e.dialogue(), c.shown);
    EXPECT_EQ(e.machine->console.keys.size(), std::strlen(c.keys) - c.shown.size());
  }
}

// The loop ends on a read of 0 bytes: a file of exactly the buffer's size takes
// one read more than its blocks. The copy has the entry's date and time.
TEST(CopyFile, CopiesEveryByteWithTheGivenDateAndTime) {
  Engine probe;
  probe.start();
  uint32_t buffer = expected_buffer(probe.program().pool);
  ASSERT_GT(buffer, 512u);
  struct Case {
    uint64_t size;
    int reads;
  } cases[] = {{0, 1}, {1, 2}, {buffer - 1, 2}, {buffer, 2}, {buffer + 1, 3}, {3 * uint64_t{buffer}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes");
    Engine e;
    std::string contents = byte_pattern(c.size);
    write_file(e.c_tree, "work/data.bin", contents);
    e.start();
    uint32_t reads = dos_calls(e.program().dos, DosCall::read);
    EXPECT_TRUE(e.copy("DATA.BIN"));
    EXPECT_EQ(dos_calls(e.program().dos, DosCall::read) - reads, uint32_t(c.reads));
    EXPECT_TRUE(file_bytes(e.save("data.bin")) == contents);
    EXPECT_EQ(e.stamp_of("D:\\SAVE\\DATA.BIN"), std::make_pair(kDate, kTime));
    EXPECT_EQ(e.dialogue(), std::vector<std::string>{});
    e.expect_all_given_back();
  }
}

// The largest block less its header, in whole 512-byte units, at most what one
// read moves; below 512 bytes there is no buffer and the source is closed.
TEST(CopyFile, TheBufferIsTheLargestBlockInWhole512ByteUnits) {
  struct Case {
    uint32_t pool_bytes;
    uint32_t largest;  // 0: the pool as it is
    uint64_t size;
    int reads;  // -1: no buffer
  } cases[] = {
      {55768, 516, 2000, 5}, {55768, 1024, 2000, 5}, {55768, 1032, 2000, 3},
      {55768, 512, 2000, -1}, {55768, 8, 2000, -1},
      {1 << 20, 0, 65024 * 2, 3}, {1 << 20, 0, 65024 * 2 + 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "largest block " << c.largest << ", pool " << c.pool_bytes);
    Engine e;
    write_file(e.c_tree, "work/data.bin", byte_pattern(c.size));
    e.start(2048, -1, c.pool_bytes);
    if (c.largest != 0) leave_one_free_block(e.program().pool, c.largest);
    e.pool_before = pool_free_total(e.program().pool);
    e.keys("x");
    uint32_t reads = dos_calls(e.program().dos, DosCall::read);
    EXPECT_EQ(e.copy("DATA.BIN"), c.reads >= 0);
    if (c.reads >= 0) {
      EXPECT_EQ(dos_calls(e.program().dos, DosCall::read) - reads, uint32_t(c.reads));
      EXPECT_EQ(file_bytes(e.save("data.bin")), byte_pattern(c.size));
    } else {
      EXPECT_EQ(e.dialogue(), std::vector<std::string>{waiting("No memory left for copy buffer")});
      EXPECT_FALSE(fs::exists(e.save("data.bin")));
    }
    e.expect_all_given_back();
  }
}

// A pool that may still grow counts the growth: with its region all but full
// the copy takes a whole buffer, the pool grows for it, and the buffer goes
// back, so the free total rises by exactly what the pool grew.
TEST(CopyFile, AGrowingPoolGivesTheWholeBufferEvenWhenItsRegionIsFull) {
  Engine e;
  write_file(e.c_tree, "work/data.bin", byte_pattern(65024 * 2));
  e.start(2048, -1, 55768, {}, 64u << 20);
  MemoryPool& pool = e.program().pool;
  uint32_t size_before = pool.size;
  ASSERT_NE(pool_allocate(pool, pool_free_total(pool) - 2 * 4 - 100), 0u);
  ASSERT_EQ(pool.size, size_before);  // the region all but full, not grown yet
  uint32_t free_before = pool_free_total(pool);
  e.keys("x");
  uint32_t reads = dos_calls(e.program().dos, DosCall::read);
  EXPECT_TRUE(e.copy("DATA.BIN"));
  EXPECT_EQ(dos_calls(e.program().dos, DosCall::read) - reads, 3u);  // two whole buffers and the end
  EXPECT_EQ(file_bytes(e.save("data.bin")), byte_pattern(65024 * 2));
  EXPECT_TRUE(e.dialogue().empty());
  EXPECT_GT(pool.size, size_before);
  EXPECT_EQ(pool_free_total(pool), free_before + (pool.size - size_before));
}

// An unprotected destination is replaced without a question; a protected one
// (hidden and system too) only when the user agrees, else it stays as it was
// and nothing more is shown.
TEST(CopyFile, AnExistingDestinationIsReplacedUnlessTheUserKeepsIt) {
  const std::string question = "D:\\SAVE\\A.TXT is protected. Delete it?";
  struct Case {
    const char* stored;  // user.DOSATTRIB of the destination, null for none
    bool protect;
    const char* keys;
    bool replaced;
    std::vector<std::string> shown;
  } cases[] = {
      {nullptr, false, "", true, {}},         {nullptr, true, "y", true, {question}},
      {nullptr, true, "Y", true, {question}}, {nullptr, true, "n", false, {question}},
      {nullptr, true, "\x1b", false, {question}}, {"0x7", true, "y", true, {question}},
      {"0x7", true, "n", false, {question}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protect << " " << c.keys);
    Engine e;
    write_file(e.c_tree, "work/A.TXT", byte_pattern(3000, 2));
    write_file(e.d_tree, "save/A.TXT", "old contents");
    if (c.stored != nullptr) store_dos_attrib(e.save("A.TXT"), c.stored);
    if (c.protect) fs::permissions(e.save("A.TXT"), fs::perms::owner_read | fs::perms::group_read);
    e.start();
    e.keys(c.keys);
    EXPECT_EQ(e.copy("A.TXT"), c.replaced);
    EXPECT_EQ(e.dialogue(), c.shown);
    EXPECT_TRUE(file_bytes(e.save("A.TXT")) == (c.replaced ? byte_pattern(3000, 2) : "old contents"));
    EXPECT_EQ(host_names_in(e.d_tree.root / "save"), std::vector<std::string>{"A.TXT"});
    e.expect_all_given_back();
  }
}

TEST(CopyFile, ASourceThatCannotBeOpenedOrADestinationThatCannotBeCreatedIsNamed) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"NONE.TXT", "Cannot open C:\\WORK\\NONE.TXT"},
      {"SUB.DIR", "Cannot create D:\\SAVE\\SUB.DIR"},  // a directory holds the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    write_file(e.c_tree, "work/SUB.DIR", "x");
    fs::create_directories(e.save("SUB.DIR"));
    e.start();
    e.keys("x");
    EXPECT_FALSE(e.copy(c.name));
    EXPECT_EQ(e.dialogue(), std::vector<std::string>{waiting(c.shown)});
    e.expect_all_given_back();
  }
}

// A disk that fills during the copy: "Error writing ", the old destination
// whole, no partial and no temporary file, whether the disk's free space is
// fixed, the file passes the process's file size limit, or a real small file
// system fills.
TEST(CopyFile, ADiskThatFillsKeepsTheOldDestinationWhole) {
  // kLargeFileSizeLimit: the limit falls where the layer holds written bytes
  // for larger host writes, past the file's first 128 KiB.
  enum Limit { kFixedFree, kFileSizeLimit, kLargeFileSizeLimit, kSmallFileSystem };
  for (Limit limit : {kFixedFree, kFileSizeLimit, kLargeFileSizeLimit, kSmallFileSystem}) {
    for (bool old : {true, false}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << (old ? ", over an old file" : ", a new file"));
      Engine e;
      write_file(e.c_tree, "work/big.dat", byte_pattern(limit == kLargeFileSizeLimit ? 700000 : 200000, 3));
      if (old) write_file(e.d_tree, "save/big.dat", byte_pattern(5000, 4));
      if (limit == kSmallFileSystem) {
        HostTree small;  // removed after the mount is gone
        if (!mount_small_tmpfs(small.root, "64k")) {
          std::cout << "no tmpfs can be mounted here\n";
          continue;
        }
        if (old) write_file(small, "big.dat", byte_pattern(5000, 4));
        e.start(2048, -1, 55768, {tree_mount('T', small)});
        e.keys("x");
        EXPECT_FALSE(e.copy("BIG.DAT", "T:\\"));
        EXPECT_EQ(e.dialogue(), std::vector<std::string>{waiting("Error writing T:\\BIG.DAT")});
        EXPECT_EQ(host_names_in(small.root), old ? std::vector<std::string>{"big.dat"} : std::vector<std::string>{});
        EXPECT_TRUE(!old || file_bytes(small.root / "big.dat") == byte_pattern(5000, 4));
        e.expect_all_given_back();
        unmount_host_directory(small.root);
        continue;
      }
      e.start(2048, limit == kFixedFree ? 100000 : -1);
      uint64_t saved = host_file_size_limit();
      if (limit == kFileSizeLimit) set_host_file_size_limit(100000);
      if (limit == kLargeFileSizeLimit) set_host_file_size_limit(300000);
      e.keys("x");
      bool copied = e.copy("BIG.DAT");
      set_host_file_size_limit(saved);
      EXPECT_FALSE(copied);
      EXPECT_EQ(e.dialogue(), std::vector<std::string>{waiting("Error writing D:\\SAVE\\BIG.DAT")});
      EXPECT_EQ(host_names_in(e.d_tree.root / "save"), old ? std::vector<std::string>{"big.dat"} : std::vector<std::string>{});
      EXPECT_TRUE(!old || file_bytes(e.save("big.dat")) == byte_pattern(5000, 4));
      e.expect_all_given_back();
    }
  }
}

// A read of the source that fails is not data: the copy fails with the
// source's name, and the old destination stays whole.
TEST(CopyFile, AReadThatFailsIsAFailedCopy) {
  for (int failing_read : {1, 2, 3}) {
    SCOPED_TRACE(failing_read);
    Engine e;
    write_file(e.c_tree, "work/data.bin", byte_pattern(100000, 5));
    write_file(e.d_tree, "save/data.bin", "old contents");
    e.start();
    e.keys("x");
    dos_inject_fault(e.program().dos, {.call = DosCall::read, .nth = uint32_t(failing_read)});
    EXPECT_FALSE(e.copy("DATA.BIN"));
    EXPECT_EQ(e.dialogue(), std::vector<std::string>{waiting("Error reading C:\\WORK\\DATA.BIN")});
    EXPECT_EQ(file_bytes(e.save("data.bin")), "old contents");
    EXPECT_EQ(host_names_in(e.d_tree.root / "save"), std::vector<std::string>{"data.bin"});
    e.expect_all_given_back();
  }
}

// Ctrl-C at any DOS call of a copy ends the program with status 130; the old
// destination stays whole and no temporary file is left.
TEST(CopyFile, CtrlCDuringACopyKeepsTheOldDestinationWhole) {
  for (int offer = 1;; ++offer) {
    SCOPED_TRACE(offer);
    Engine e;
    write_file(e.c_tree, "work/data.bin", byte_pattern(300000, 6));
    write_file(e.d_tree, "save/data.bin", "old contents");
    e.start();
    e.machine->console.break_at_offer = e.machine->console.progress_offers + offer;
    int status = -1;
    try {
      e.copy("DATA.BIN");
    } catch (const ProgramEnded& ended) {
      status = ended.status;
    }
    if (status == -1) {
      EXPECT_GT(offer, 10);  // the copy took that many DOS calls before it was done
      EXPECT_TRUE(file_bytes(e.save("data.bin")) == byte_pattern(300000, 6));
      break;
    }
    EXPECT_EQ(status, 130);
    EXPECT_EQ(file_bytes(e.save("data.bin")), "old contents");
    EXPECT_EQ(host_names_in(e.d_tree.root / "save"), std::vector<std::string>{"data.bin"});
  }
}

// A file of 8 MiB or more shows its percentage after the command's text, in
// five columns; a smaller one leaves the status line as the command wrote it.
TEST(CopyFile, ALargeFileShowsItsProgress) {
  for (uint64_t size : {kProgressBytes, kProgressBytes - 1}) {
    SCOPED_TRACE(size);
    Engine e;
    write_file(e.c_tree, "work/big.iso", byte_pattern(size, 7));
    e.start();
    HeadlessConsole& console = e.machine->console;
    console.keep_progress_screens = true;
    EXPECT_TRUE(e.copy("BIG.ISO", "D:\\SAVE\\", CopyProgress{"Copying BIG.ISO", size}));
    std::vector<std::string> lines;
    for (const Snapshot& screen : console.progress_screens) {
      std::string line = trimmed(row_text(screen, 24));
      if (!line.empty() && (lines.empty() || lines.back() != line)) lines.push_back(line);
    }
    if (size < kProgressBytes) {
      EXPECT_EQ(lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "Copying BIG.ISO   0%");
    EXPECT_EQ(lines[1].substr(0, 17), "Copying BIG.ISO  ");
    EXPECT_EQ(lines.back(), "Copying BIG.ISO 100%");
    for (size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 20u) << lines[i];
      EXPECT_LT(std::stoi(lines[i - 1].substr(15, 4)), std::stoi(lines[i].substr(15, 4)));
    }
  }
}

// A copy keeps its source's long host name, its execute bits (a copied script
// still runs) and, stamped with the source's own date and time, its exact
// host modification time.
TEST(CopyFile, ACopyKeepsTheLongNameTheExecuteBitsAndTheExactTime) {
  Engine e;
  write_file(e.c_tree, "work/Annual Report 2026.docx", byte_pattern(5000, 8));
  write_file(e.c_tree, "work/run.sh", "#!/bin/sh\nexit 7\n");
  fs::permissions(e.work("run.sh"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  e.start();
  for (const char* name : {"ANNUAL~1.DOC", "RUN.SH"}) {
    const uint8_t* area = e.program().startup.transfer_area;
    std::string source = std::string("C:\\WORK\\") + name;
    ASSERT_TRUE(dos_find_first(e.program().dos, source.c_str(), 0x06)) << name;
    uint16_t date = area[kFindDate] | area[kFindDate + 1] << 8, time = area[kFindTime] | area[kFindTime + 1] << 8;
    EXPECT_TRUE(copy_file(e.program(), "C:\\WORK\\", name, date, time, "D:\\SAVE\\")) << name;
  }
  EXPECT_EQ(host_names_in(e.d_tree.root / "save"), (std::vector<std::string>{"Annual Report 2026.docx", "run.sh"}));
  EXPECT_TRUE(file_bytes(e.save("Annual Report 2026.docx")) == byte_pattern(5000, 8));
  EXPECT_EQ(fs::last_write_time(e.save("Annual Report 2026.docx")), fs::last_write_time(e.work("Annual Report 2026.docx")));
  EXPECT_EQ(fs::last_write_time(e.save("run.sh")), fs::last_write_time(e.work("run.sh")));
  EXPECT_EQ(run_command(e.save("run.sh").string()).status, 7);
}

// The destination is the source itself, through another drive over the same
// host directory or through a link: the copy fails and the source stays,
// contents and protection, whatever the user answers.
TEST(CopyFile, ACopyOntoItsOwnSourceFailsAndKeepsTheSource) {
  const std::string protected_e = "E:\\A.TXT is protected. Delete it?";
  const std::string protected_link = "C:\\LINKS\\A.TXT is protected. Delete it?";
  struct Case {
    const char* destination;
    bool protect;
    const char* keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"E:\\", false, "x", {waiting("Cannot create E:\\A.TXT")}},
      {"C:\\LINKS\\", false, "x", {waiting("Cannot create C:\\LINKS\\A.TXT")}},
      {"E:\\", true, "yyn", {protected_e, protected_e, protected_e}},
      {"C:\\LINKS\\", true, "yn", {protected_link, protected_link}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.destination << (c.protect ? " protected" : ""));
    Engine e;
    write_file(e.c_tree, "work/A.TXT", "precious");
    fs::create_directories(e.c_tree.root / "links");
    fs::create_symlink("../work/A.TXT", e.c_tree.root / "links" / "A.TXT");
    if (c.protect) fs::permissions(e.work("A.TXT"), fs::perms::owner_read);
    DriveMount same = tree_mount('E', e.c_tree);
    same.host_dir = (e.c_tree.root / "work").string();
    e.start(2048, -1, 55768, {same});
    e.keys(c.keys);
    EXPECT_FALSE(e.copy("A.TXT", c.destination));
    EXPECT_EQ(e.dialogue(), c.shown);
    EXPECT_EQ(file_bytes(e.work("A.TXT")), "precious");
    EXPECT_EQ(fs::status(e.work("A.TXT")).permissions() & fs::perms::owner_write,
              c.protect ? fs::perms::none : fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(e.c_tree.root / "links" / "A.TXT"));
    e.expect_all_given_back();
  }
}
