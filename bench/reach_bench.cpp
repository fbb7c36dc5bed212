// The cost of one DOS call that reaches a host entry, for an entry at the
// drive's root and one four directories below it, and through a link on the
// way: 4300h/4301h (look and change) and 3Dh/3Eh (open and close) and
// 39h/3Ah (make and remove a directory).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "testing/harness.h"

namespace {

// The tree, made once for the whole run: FILE.TXT at the root and in A\B\C\D,
// and L, a link to A\B, so that L\C\D\FILE.TXT is reached through it.
const HostTree& bench_tree() {
  static HostTree tree;
  static const bool made = [] {
    make_file(tree, "FILE.TXT", 100);
    make_file(tree, "A/B/C/D/FILE.TXT", 100);
    std::filesystem::create_directory_symlink("A/B", tree.root / "L");
    return true;
  }();
  (void)made;
  return tree;
}

const char* bench_path(int where) {
  static const char* const kPaths[] = {"C:\\", "C:\\A\\B\\C\\D\\", "C:\\L\\C\\D\\"};
  return kPaths[where];
}

// One pair of calls on `leaf` in the directory the argument names: true when both went through.
using CallPair = bool (*)(DosServices& dos, const std::string& path);

bool attributes_pair(DosServices& dos, const std::string& path) {
  uint8_t attributes = 0;
  return dos_get_attributes(dos, path.c_str(), attributes) &&
         dos_set_attributes(dos, path.c_str(), attributes ^ kAttrArchive);
}

bool open_pair(DosServices& dos, const std::string& path) {
  uint16_t handle = 0;
  return dos_open(dos, path.c_str(), 0, handle) && dos_close(dos, handle);
}

bool directory_pair(DosServices& dos, const std::string& path) {
  return dos_make_directory(dos, path.c_str()) && dos_remove_directory(dos, path.c_str());
}

// Argument: 0 at the root, 1 four directories down, 2 through a link.
void call_pair_cost(benchmark::State& state, CallPair pair, const char* leaf) {
  const HostTree& tree = bench_tree();
  auto machine = machine_with_drives({{'C', &tree}}, tree.root);
  if (machine == nullptr) {
    state.SkipWithError("the DOS layer did not start");
    return;
  }
  std::string path = std::string(bench_path(static_cast<int>(state.range(0)))) + leaf;
  for (auto _ : state)
    if (!pair(machine->program.dos, path)) state.SkipWithError("a call failed");
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK_CAPTURE(call_pair_cost, attributes_look_and_change, attributes_pair, "FILE.TXT")
    ->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(call_pair_cost, open_and_close, open_pair, "FILE.TXT")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(call_pair_cost, make_and_remove_directory, directory_pair, "NEW")
    ->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
