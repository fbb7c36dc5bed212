// Copying a 1 GiB file within one file system, its pages in the cache: the
// copy engine beside `cp --reflink=never` in the same run, round by round, the
// two taking turns to go first. Counters: each one's MiB/s and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/copy_engine.h"
#include "testing/harness.h"

namespace {

constexpr uint64_t kFileBytes = 1ull << 30;

// The source file, made once for the whole run and read once so its pages are cached.
const HostTree& bench_tree() {
  static HostTree tree;
  static const bool made = [] {
    std::string block = byte_pattern(1 << 20, 3);
    std::ofstream out(tree.root / "SOURCE.DAT", std::ios::binary);
    for (uint64_t done = 0; done < kFileBytes; done += block.size()) out << block;
    out.close();
    std::filesystem::create_directories(tree.root / "OUT");
    return run_command("cat '" + (tree.root / "SOURCE.DAT").string() + "' >/dev/null").status == 0;
  }();
  (void)made;
  return tree;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument 0: the pool of the 64 KB data area (55,768 bytes); 1: the pool that
// grows on demand, as the program runs without a memory option.
void BM_CopyFileBesideCp(benchmark::State& state) {
  const HostTree& tree = bench_tree();
  auto machine = machine_with_mounts({tree_mount('C', tree)}, tree.root);
  MemoryOptions memory;
  if (state.range(0) == 1) memory.grow_to = 64u << 20;
  if (machine == nullptr || run_keys(*machine, {'Q'}, memory) != 0) {
    state.SkipWithError("the program did not start");
    return;
  }
  Program& program = machine->program;
  std::filesystem::path engine_copy = tree.root / "OUT" / "SOURCE.DAT", cp_copy = tree.root / "OUT" / "cp.dat";
  std::string cp = "cp --reflink=never '" + (tree.root / "SOURCE.DAT").string() + "' '" + cp_copy.string() + "'";
  double engine_seconds = 0, cp_seconds = 0;
  int round = 0;
  for (auto _ : state) {
    double pair = 0;
    for (int turn = 0; turn < 2; ++turn) {
      bool engine = (turn + round) % 2 == 0;
      auto start = std::chrono::steady_clock::now();
      bool done = engine ? copy_file(program, "C:\\", "SOURCE.DAT", 0x1021, 0, "C:\\OUT\\") : run_command(cp).status == 0;
      double taken = seconds_since(start);
      if (!done) state.SkipWithError(engine ? "copy_file failed" : "cp failed");
      (engine ? engine_seconds : cp_seconds) += taken;
      pair += taken;
      std::filesystem::remove(engine ? engine_copy : cp_copy);
    }
    state.SetIterationTime(pair);
    ++round;
  }
  double mib = static_cast<double>(kFileBytes >> 20) * round;
  state.counters["copy_file_MiB/s"] = mib / engine_seconds;
  state.counters["cp_MiB/s"] = mib / cp_seconds;
  state.counters["ratio"] = cp_seconds / engine_seconds;
}
BENCHMARK(BM_CopyFileBesideCp)->Arg(0)->Arg(1)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
