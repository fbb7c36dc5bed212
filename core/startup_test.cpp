#include "testing/harness.h"

#include <algorithm>

namespace {

constexpr char kMemoryMessages[] =
    "Sorry, not enough memory to run.\r\nThis program requires, after loaded, 14k of free memory\r\n";

TEST(Startup, TooSmallAPoolEndsWithTheTwoMessages) {
  struct Case {
    uint32_t memory_bytes;
    std::optional<uint32_t> pool_bytes;
  };
  // --pool=0 asks for an empty pool: refused like any pool below 12,000 bytes.
  for (Case c : {Case{21767, {}}, Case{0, {}}, Case{589824, 11999}, Case{589824, 0}}) {
    SCOPED_TRACE(std::to_string(c.memory_bytes) + " pool " + (c.pool_bytes ? std::to_string(*c.pool_bytes) : "-"));
    HostTree tree;
    make_file(tree, "a.txt", 1);
    auto machine = program_machine(tree, RunSetup{.memory_bytes = c.memory_bytes});
    EXPECT_EQ(run_keys(*machine, {'Q'}, MemoryOptions{c.pool_bytes}), 1);  // a refused start is no success
    EXPECT_EQ(machine->console.console_output, kMemoryMessages);
    EXPECT_TRUE(machine->console.snapshots.empty());
  }
}

TEST(Startup, MemoryDecidesThePoolAndTheMenu) {
  struct Case {
    uint32_t memory_bytes;
    int32_t free_paragraphs;
    uint32_t pool_size;
    const char* menu_row;  // row 24 from column 1
  };
  const char* full = "  Clear_marks Copy Delete Backup Move Rename Execute Shell View Quit ";
  const char* short_menu = "  Clear_marks   Copy   Delete   Backup   Move   Rename   View   Quit   ";
  for (Case c : {Case{21768, -2736, 12000, short_menu}, Case{98319, 2048, 55768, short_menu},
                 Case{98320, 2049, 55768, full}, Case{589824, 32768, 55768, full}}) {
    HostTree tree;
    make_file(tree, "a.txt", 1);
    auto machine = program_machine(tree, RunSetup{.memory_bytes = c.memory_bytes});
    // E and S run nothing without memory for a child; with it, their commands come later.
    ASSERT_EQ(run_keys(*machine, {'e', 'S', 'Q'}), 0) << c.memory_bytes;
    EXPECT_EQ(machine->program.startup.free_paragraphs, c.free_paragraphs) << c.memory_bytes;
    EXPECT_EQ(machine->program.pool.size, c.pool_size) << c.memory_bytes;
    const std::vector<Snapshot>& screens = machine->console.snapshots;
    EXPECT_TRUE(shows(screens[0], 24, 1, c.menu_row)) << c.memory_bytes;
    if (c.free_paragraphs <= 2048) {
      EXPECT_TRUE(same_screen(screens[0], screens[2])) << c.memory_bytes;
    }
  }
}

TEST(Startup, PoolOptionReplacesTheDataAreaPool) {
  HostTree tree;
  make_file(tree, "a.txt", 1);
  auto machine = program_machine(tree, RunSetup{.memory_bytes = 21767});
  ASSERT_EQ(run_keys(*machine, {'Q'}, MemoryOptions{200000}), 0);
  EXPECT_EQ(machine->program.pool.size, 200000u);
  EXPECT_EQ(machine->program.startup.free_paragraphs, 21767 / 16 - 4096);
  EXPECT_EQ(machine->console.snapshots.size(), 1u);
}

// What start-up keeps of what DOS gave it: the command tail in its 80h form,
// the whole prefix (top-of-memory word, FCBs) and the start of the environment.
TEST(Startup, CopiesTheTailThePrefixAndTheEnvironment) {
  HostTree tree;
  auto machine = program_machine(tree, RunSetup{.command_tail = " m x.txt"});
  ASSERT_EQ(run_keys(*machine, {'Q'}), 0);
  const Startup& startup = machine->program.startup;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup.command_tail), 10), "\x08 m x.txt\r");
  uint32_t top = dos_data_paragraph(machine->program.dos) + 589824 / 16;
  EXPECT_EQ(startup.prefix[2] | startup.prefix[3] << 8, top);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup.prefix + 0x5D), 11), "M          ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup.prefix + 0x6D), 11), "X       TXT");
  const std::vector<uint8_t>& environment = dos_environment(machine->program.dos);
  ASSERT_LE(environment.size(), sizeof startup.environment);
  EXPECT_TRUE(std::equal(environment.begin(), environment.end(), startup.environment));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(startup.environment), 8), "COMSPEC=");
}

TEST(Startup, DefaultPoolHoldsAFullTableBesideAHundredEntries) {
  HostTree tree;
  for (int i = 0; i < 98; ++i) make_file(tree, "small/f" + std::to_string(i), 10);
  for (int i = 0; i < 1023; ++i) make_file(tree, "large/f" + std::to_string(i), 10);
  auto machine = program_machine(tree, RunSetup{.start = "small"});
  ASSERT_EQ(run_keys(*machine, key_script({function_key(6), "C:\\LARGE\r", 'Q'})), 0);
  Program& program = machine->program;
  EXPECT_EQ(count_entries(program.pool, window_record(program, 1).entries), 100);
  ASSERT_NE(window_record(program, 2).entries, 0u);
  EXPECT_EQ(count_entries(program.pool, window_record(program, 2).entries), 1025);
  EXPECT_EQ(find_screen(*machine, 24, "Out of memory"), -1);
}

}  // namespace
