// The whole start-up (budget, scan, sort, first screen, Quit) in a directory of
// 100,000 entries with the pool growing as by default, beside `ls -lU` on the
// same directory in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "testing/harness.h"

namespace {

constexpr int kEntries = 100000;

const HostTree& large_directory() {
  static HostTree tree;
  static const bool filled = [] {
    for (int i = 0; i < kEntries; ++i) make_file(tree, "big/f" + std::to_string(i), 0);
    return true;
  }();
  (void)filled;
  return tree;
}

void BM_StartUpLargeDirectory(benchmark::State& state) {
  const HostTree& tree = large_directory();
  MemoryOptions growing;
  growing.grow_to = 64u << 20;
  for (auto _ : state) {
    auto machine = program_machine(tree, RunSetup{.start = "big"});
    if (machine == nullptr || run_keys(*machine, {'Q'}, growing) != 0 || machine->console.snapshots.empty()) {
      state.SkipWithError("the program did not start in the directory");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StartUpLargeDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLULargeDirectory(benchmark::State& state) {
  std::string command = "ls -lU '" + (large_directory().root / "big").string() + "' >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ls -lU failed");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LsLULargeDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
