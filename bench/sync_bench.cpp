// What syncing costs on the disk the benchmark's tree lies on (TMPDIR; run it
// on a real disk, not a tmpfs): one 1 GiB replace, 2,000 replaces of 4 KiB and
// a Backup of 2,000 files of 4 KiB, each made by the copy engine with the
// program's syncs and with --no-sync, beside `cp` onto the same old files and
// `rsync -a --fsync`, in the same run. Counters: each one's seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/copy_engine.h"
#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  const char* name;
  int files;
  uint64_t bytes;
  bool backup;  ///< each copy is followed by 4301h clearing its source's archive bit
};
const Case kCases[] = {{"one 1 GiB replace", 1, 1ull << 30, false},
                       {"2,000 replaces of 4 KiB", 2000, 4096, false},
                       {"Backup of 2,000 files", 2000, 4096, true}};

std::string file_name(int i) { return "F" + std::to_string(i) + ".DAT"; }

// SRC holds the files; OUT the old files the copies replace (none for a Backup,
// which copies to new names).
void make_files(const HostTree& tree, const Case& c) {
  fs::remove_all(tree.root / "SRC");
  fs::remove_all(tree.root / "OUT");
  fs::create_directories(tree.root / "SRC");
  fs::create_directories(tree.root / "OUT");
  std::string block = byte_pattern(std::min<uint64_t>(c.bytes, 1 << 20), 3);
  for (int i = 0; i < c.files; ++i) {
    std::ofstream out(tree.root / "SRC" / file_name(i), std::ios::binary);
    for (uint64_t done = 0; done < c.bytes; done += block.size()) out << block;
    if (!c.backup) std::ofstream(tree.root / "OUT" / file_name(i)) << "old";
  }
  run_command("sync");
}

double timed(const std::function<bool()>& run, bool& ok) {
  auto start = std::chrono::steady_clock::now();
  ok = run() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool engine_copies(Program& program, const Case& c) {
  for (int i = 0; i < c.files; ++i) {
    std::string name = file_name(i);
    if (!copy_file(program, "C:\\SRC\\", name.c_str(), 0x1021, 0, "C:\\OUT\\")) return false;
    if (c.backup && !dos_set_attributes(program.dos, ("C:\\SRC\\" + name).c_str(), 0)) return false;
  }
  return true;
}

void BM_SyncCostBesideCpAndRsync(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  HostTree tree;
  auto machine = machine_with_mounts({tree_mount('C', tree)}, tree.root);
  if (machine == nullptr || run_keys(*machine, {'Q'}) != 0) {
    state.SkipWithError("the program did not start");
    return;
  }
  Program& program = machine->program;
  std::string src = "'" + (tree.root / "SRC").string() + "/'", out = "'" + (tree.root / "OUT").string() + "/'";
  double synced = 0, unsynced = 0, cp = 0, rsync = 0;
  bool ok = true;
  for (auto _ : state) {
    double before = synced + unsynced + cp + rsync;
    for (bool sync : {true, false}) {
      make_files(tree, c);
      sync_as_the_program(*machine, sync);
      (sync ? synced : unsynced) += timed([&] { return engine_copies(program, c); }, ok);
    }
    make_files(tree, c);
    cp += timed([&] { return run_command("cp --reflink=never " + src + "* " + out).status == 0; }, ok);
    make_files(tree, c);
    rsync += timed([&] { return run_command("rsync -a --fsync " + src + " " + out).status == 0; }, ok);
    state.SetIterationTime(synced + unsynced + cp + rsync - before);
  }
  if (!ok) state.SkipWithError("a copy failed");
  double rounds = static_cast<double>(state.iterations());
  state.counters["synced_s"] = synced / rounds;
  state.counters["no_sync_s"] = unsynced / rounds;
  state.counters["cp_s"] = cp / rounds;
  state.counters["rsync_fsync_s"] = rsync / rounds;
}
BENCHMARK(BM_SyncCostBesideCpAndRsync)->DenseRange(0, 2)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
