// The rebuild after a child program (both windows read again and the whole
// screen drawn) beside the start-up's first screen for the same directory of
// 1,000 entries, half of them long names; the rebuild may take at most 1.5
// times the first screen. The child itself is not timed.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/execute.h"
#include "testing/harness.h"

namespace {

constexpr int kEntries = 1000;

const HostTree& bench_tree() {
  static HostTree tree;
  static const bool filled = [] {
    for (int i = 0; i < kEntries; ++i) {
      std::string number = std::to_string(i);
      make_file(tree, (i % 2 == 0 ? "list/F" + number + ".DAT" : "list/Long file name " + number + ".text"), 100);
      make_file(tree, "other/G" + number + ".DAT", 100);
    }
    return true;
  }();
  (void)filled;
  return tree;
}

// A pool that holds both directories.
MemoryOptions large_pool() {
  MemoryOptions memory;
  memory.pool_bytes = 4u << 20;
  return memory;
}

// The program's start-up in the directory, up to its first screen (and Quit).
void BM_FirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = program_machine(bench_tree(), RunSetup{.start = "list"});
    state.ResumeTiming();
    if (run_keys(*machine, {'Q'}, large_pool()) != 0) state.SkipWithError("the program did not start");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);

// The rebuild after a child with the first screen's windows: the directory
// read again in the left window, the help text in the right one; with
// `both`, the right window lists a second directory of as many entries.
void BM_RebuildAfterChild(benchmark::State& state) {
  bool both = state.range(0) != 0;
  auto machine = program_machine(bench_tree(), RunSetup{.start = "list"});
  std::vector<int> keys = both ? key_script({function_key(6), "c:\\other\r", kKeyLeft, 'Q'}) : std::vector<int>{'Q'};
  if (run_keys(*machine, keys, large_pool()) != 0) state.SkipWithError("the program did not start");
  for (auto _ : state) rebuild_after_child(machine->program);
  state.SetItemsProcessed(state.iterations() * kEntries * (both ? 2 : 1));
}
BENCHMARK(BM_RebuildAfterChild)->Arg(0)->Arg(1)->ArgName("both_windows")->Unit(benchmark::kMillisecond);

}  // namespace
