// Reading a directory of 10,000 entries, half of them long names, through find
// first/next, beside `ls -lU` on the same directory in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "testing/harness.h"

namespace {

constexpr int kEntries = 10000;

// The directory, made once for the whole run.
const HostTree& bench_directory() {
  static HostTree tree;
  static const bool filled = [] {
    for (int i = 0; i < kEntries; ++i) {
      std::string number = std::to_string(i);
      make_file(tree, i % 2 == 0 ? "F" + number + ".DAT" : "Long file name number " + number + ".text", 0);
    }
    return true;
  }();
  (void)filled;
  return tree;
}

// Drive C over the bench directory, started in it, its transfer area registered;
// null (and the benchmark skipped) when the DOS layer cannot start.
std::unique_ptr<Machine> start_machine(benchmark::State& state) {
  const HostTree& tree = bench_directory();
  auto machine = machine_with_drives({{'C', &tree}}, tree.root);
  if (machine == nullptr) {
    state.SkipWithError("the DOS layer did not start");
    return nullptr;
  }
  dos_set_transfer_area(machine->program.dos, machine->program.startup.transfer_area);
  return machine;
}

void read_whole_directory(benchmark::State& state, DosServices& dos) {
  int found = 0;
  for (bool more = dos_find_first(dos, "C:\\????????.???", 0x16); more; more = dos_find_next(dos)) ++found;
  if (found != kEntries) state.SkipWithError("not every entry was found");
}

// The directory read again, as a window re-reads it: its aliases are known.
void BM_FindFirstNext(benchmark::State& state) {
  auto machine = start_machine(state);
  if (machine == nullptr) return;
  for (auto _ : state) read_whole_directory(state, machine->program.dos);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindFirstNext)->Unit(benchmark::kMillisecond);

// The first reading of a run: every entry gets its DOS name and creation time.
void BM_FindFirstNextNewRun(benchmark::State& state) {
  for (auto _ : state) {
    auto machine = start_machine(state);
    if (machine == nullptr) return;
    read_whole_directory(state, machine->program.dos);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindFirstNextNewRun)->Unit(benchmark::kMillisecond);

// ls through the shell, which adds the shell's own start to every run.
void BM_LsLU(benchmark::State& state) {
  std::string command = "ls -lU '" + bench_directory().root.string() + "' >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ls -lU failed");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LsLU)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
