#include "testing/sweep.h"

#include <gtest/gtest-spi.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

Sweep simple_sweep(std::function<void(Machine&)> command) {
  Sweep sweep;
  sweep.make_tree = [](const HostTree& tree) { make_file(tree, "a.txt", 10); };
  sweep.command = std::move(command);
  return sweep;
}

}  // namespace

TEST(Sweep, FailsEachCallInTurnUntilARunFiresNone) {
  Sweep sweep = simple_sweep([](Machine& machine) {
    for (const char* name : {"C:\\ONE", "C:\\TWO", "C:\\THREE"}) dos_make_directory(machine.program.dos, name);
  });
  sweep.unreported = {DosCall::make_directory};  // a bare call shows nothing
  std::vector<std::string> seen;
  sweep.check_files = [&seen](const HostTree& tree, Machine&, const SweepRun& run) {
    std::string made;
    for (const char* name : {"ONE", "TWO", "THREE"}) made += std::filesystem::exists(tree.root / name) ? "+" : "-";
    seen.push_back(std::to_string(run.nth) + (run.fired ? " fired " : " none ") + made);
  };
  EXPECT_EQ(sweep_faults(sweep, {.call = DosCall::make_directory}), 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 fired -++", "2 fired +-+", "3 fired ++-", "4 none +++"}));
  seen.clear();
  EXPECT_EQ(sweep_faults(sweep, {.call = DosCall::make_directory, .persistent = true}), 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 fired ---", "2 fired +--", "3 fired ++-", "4 none +++"}));
}

// Each check must be able to fail, or a clean sweep proves nothing.
TEST(Sweep, FindsWhatAFailureLeavesBehind) {
  Sweep leaks_a_block = simple_sweep([](Machine& machine) { pool_allocate(machine.program.pool, 10); });
  EXPECT_NONFATAL_FAILURE(sweep_faults(leaks_a_block, {.pool = true}), "leaked");

  Sweep keeps_a_file_open = simple_sweep([](Machine& machine) {
    uint16_t handle = 0;
    dos_open(machine.program.dos, "C:\\A.TXT", 0, handle);
  });
  EXPECT_NONFATAL_FAILURE(sweep_faults(keeps_a_file_open, {.call = DosCall::open}), "descriptor");

  // A larger path block in place of the window's own: every block is reached, but nothing was read.
  Sweep grows_a_path = simple_sweep([](Machine& machine) {
    Program& program = machine.program;
    DirWindow& window = window_record(program, 1);
    PoolRef larger = pool_allocate(program.pool, 2 * kPathBlock);
    if (larger == 0) return;
    std::memcpy(program.pool.data.data() + larger, path_text(program.pool, window.path), kPathBlock);
    pool_release(program.pool, window.path);
    window.path = larger;
  });
  EXPECT_NONFATAL_FAILURE(sweep_faults(grows_a_path, {.pool = true}), "is new");

  // A file written in two parts with a call between them: when the call fails the first part is left.
  Sweep leaves_a_part = simple_sweep([](Machine& machine) {
    DosServices& dos = machine.program.dos;
    uint16_t handle = 0, moved = 0;
    if (!dos_create(dos, "C:\\B.TXT", 0, handle)) return;
    dos_write(dos, handle, "a", 1, moved);
    if (dos_make_directory(dos, "C:\\D")) dos_write(dos, handle, "b", 1, moved);
    dos_close(dos, handle);
  });
  leaves_a_part.unreported = {DosCall::make_directory};
  EXPECT_NONFATAL_FAILURE(sweep_faults(leaves_a_part, {.call = DosCall::make_directory}), "nor as a clean run leaves it");

  Sweep fails_unseen = simple_sweep([](Machine& machine) { dos_make_directory(machine.program.dos, "C:\\ONE"); });
  EXPECT_NONFATAL_FAILURE(sweep_faults(fails_unseen, {.call = DosCall::make_directory}), "showed no message");

  // A temporary beside the files, as a replacing create makes one, left when nothing fails.
  std::filesystem::path root;
  Sweep leaves_a_temporary = simple_sweep([&root](Machine& machine) {
    if (dos_make_directory(machine.program.dos, "C:\\ONE")) std::ofstream(root / ".brimstave-1") << "x";
  });
  leaves_a_temporary.make_tree = [&root](const HostTree& tree) {
    make_file(tree, "a.txt", 10);
    root = tree.root;
  };
  leaves_a_temporary.unreported = {DosCall::make_directory};
  EXPECT_NONFATAL_FAILURE(sweep_faults(leaves_a_temporary, {.call = DosCall::make_directory}), "temporary");

  Sweep frees_a_path = simple_sweep([](Machine& machine) {
    pool_release(machine.program.pool, window_record(machine.program, 1).path);
  });
  EXPECT_NONFATAL_FAILURE(sweep_faults(frees_a_path, {.pool = true}), "reached but free");
}
