// Every failure of Move, made by failing the real call through the fault door,
// each call in turn, also where the rename has to copy between two host file
// systems: each file is in the source or in the destination, whole, never in
// both and never lost; a file of the destination's name stays as it was; and
// what the windows list is on the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "commands/move.h"
#include "core/keyboard.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF6 = function_key(6), kF9 = function_key(9), kDown = kKeyDown;

// C:\WORK lists . .. SUB A.TXT B.TXT C.TXT (A.TXT larger than one block of a
// copy); C:\ARCHIVE holds another B.TXT and OLD.TXT.
void make_work(const HostTree& tree) {
  make_directory_at(tree, "WORK/SUB");
  write_file(tree, "WORK/A.TXT", byte_pattern(120000, 1));
  write_file(tree, "WORK/B.TXT", "new b");
  write_file(tree, "WORK/C.TXT", byte_pattern(3000, 3));
  write_file(tree, "ARCHIVE/B.TXT", "old b");
  write_file(tree, "ARCHIVE/OLD.TXT", "old");
}

// Whether a window lists only what its directory holds.
void expect_listed_on_disk(Program& program, int w, const fs::path& dir) {
  std::string listed = entry_names(program, window_record(program, w).entries);
  for (size_t at = 0; at < listed.size();) {
    size_t end = listed.find(' ', at);
    if (end == std::string::npos) end = listed.size();
    std::string name = listed.substr(at, end - at);
    if (name != "." && name != "..") {
      EXPECT_TRUE(fs::exists(dir / name)) << name << " is listed in window " << w;
    }
    at = end + 1;
  }
}

void check_move(const HostTree& tree, Machine& machine) {
  fs::path work = tree.root / "WORK", archive = tree.root / "ARCHIVE";
  for (const auto& [name, bytes] : {std::pair{"A.TXT", byte_pattern(120000, 1)}, std::pair{"C.TXT", byte_pattern(3000, 3)}}) {
    bool here = fs::exists(work / name), there = fs::exists(archive / name);
    EXPECT_NE(here, there) << name << (here ? " is in both directories" : " is lost");
    EXPECT_EQ(file_bytes((here ? work : archive) / name), bytes) << name;
  }
  EXPECT_EQ(file_bytes(work / "B.TXT"), "new b");
  EXPECT_EQ(file_bytes(archive / "B.TXT"), "old b");
  for (const std::string& name : host_names_in(archive))
    EXPECT_TRUE(name == "A.TXT" || name == "B.TXT" || name == "C.TXT" || name == "OLD.TXT") << name << " was left";
  EXPECT_EQ(host_names_in(work / "SUB"), std::vector<std::string>{});
  expect_listed_on_disk(machine.program, 1, work);
  expect_listed_on_disk(machine.program, 2, archive);
}

}  // namespace

TEST(MoveSweep, EveryFailureLeavesEachFileWholeInOnePlace) {
  struct Case {
    const char* what;
    std::vector<int> before;  // after the right window was given C:\ARCHIVE
    std::vector<int> keys;
    bool split;
  };
  const std::vector<int> mark_all = {kDown, kDown, kDown, kF9, kF9, kF9};
  const Case cases[] = {
      {"marked", mark_all, {'m', 'y', ' ', 'y'}, false},
      {"current", {kDown, kDown, kDown}, {'c', 'y'}, false},
      {"marked, across file systems", mark_all, {'m', 'y', ' ', 'y'}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<int, int> fired;  // one-shot faults that fired, per call kind
    Sweep sweep;
    sweep.make_tree = make_work;
    sweep.setup = {.start = "WORK"};
    sweep.keys_before = key_script({kF6, "c:\\archive\r", kKeyLeft});
    sweep.keys_before.insert(sweep.keys_before.end(), c.before.begin(), c.before.end());
    sweep.keys = c.keys;
    sweep.command = [&c](Machine& machine) {
      machine.program.dos.faults.split_file_systems = c.split;
      move_command(machine.program);
    };
    sweep.check_files = [&fired](const HostTree& tree, Machine& machine, const SweepRun& run) {
      check_move(tree, machine);
      if (run.fired && !run.fault.persistent && !run.fault.pool && !run.fault.short_move)
        ++fired[static_cast<int>(run.fault.call)];
    };
    sweep_every_fault(sweep);
    std::vector<DosCall> reached = {DosCall::rename, DosCall::select_drive, DosCall::find_first};
    if (c.split) reached.insert(reached.end(), {DosCall::create, DosCall::read, DosCall::write, DosCall::close, DosCall::delete_file});
    for (DosCall call : reached) EXPECT_GE(fired[static_cast<int>(call)], 1) << "DOS call kind " << static_cast<int>(call);
  }
}
