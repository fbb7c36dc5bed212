// What one key costs the terminal: the cells that differ between the screen
// before and after the key (what the terminal backend sends) and the character
// writes the program made for it. A run starts in a directory of 45 files, or of 1,000.
// A PgDn of a dump is measured from one full page to the next.
#include <benchmark/benchmark.h>

#include "testing/harness.h"

namespace {

// The machine after running `keys` then Q in the listing.
std::unique_ptr<Machine> run_in_listing(const HostTree& tree, std::vector<int> keys) {
  keys.push_back('Q');
  auto machine = program_machine(tree, RunSetup{.start = "list"});
  run_keys(*machine, keys);
  return machine;
}

// The cost of the last of `keys`, pressed after the others, in a listing of `files` files.
void key_cost(benchmark::State& state, int files, std::vector<int> keys) {
  HostTree tree;
  for (int i = 0; i < files; ++i) make_file(tree, "list/f" + std::to_string(i), 1000);
  int cells = 0;
  uint32_t writes = 0;
  for (auto _ : state) {
    auto after = run_in_listing(tree, keys);
    auto before = run_in_listing(tree, std::vector<int>(keys.begin(), keys.end() - 1));
    const std::vector<Snapshot>& screens = after->console.snapshots;
    cells = changed_cells(screens[screens.size() - 2], screens.back());
    writes = after->program.video.writes - before->program.video.writes;
  }
  state.counters["changed_cells"] = cells;
  state.counters["writes"] = writes;
}

// The cells that change from the second page of a dump to the third: text
// lines of many lengths, in the text dump or in the hex dump.
void dump_page_cost(benchmark::State& state, int kind) {
  HostTree tree;
  write_file(tree, "notes.txt", text_lines(64 * 1024));
  int cells = 0;
  for (auto _ : state) {
    auto machine = program_machine(tree);
    run_keys(*machine, {'V', kind, kKeyPgDn, kKeyPgDn, kKeyEsc, 'Q'});
    const std::vector<Snapshot>& screens = machine->console.snapshots;  // first screen, choice, pages 1 to 3
    cells = changed_cells(screens[3], screens[4]);
  }
  state.counters["changed_cells"] = cells;
}

}  // namespace

BENCHMARK_CAPTURE(key_cost, down, 45, std::vector<int>{kKeyDown})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_cost, page_down, 45, std::vector<int>{kKeyPgDn})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_cost, redraw, 45, std::vector<int>{shift_function_key(1)})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_cost, redraw_again, 45, std::vector<int>{shift_function_key(1), shift_function_key(1)})
    ->Unit(benchmark::kMillisecond);
// F9 marks a file and moves down: its line, the header total and the pointer, beside Down.
BENCHMARK_CAPTURE(key_cost, down_1000_files, 1000, std::vector<int>{kKeyDown, kKeyDown, kKeyDown})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_cost, f9_1000_files, 1000, std::vector<int>{kKeyDown, kKeyDown, function_key(9)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dump_page_cost, text_dump_page_down, 'T')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dump_page_cost, hex_dump_page_down, 'H')->Unit(benchmark::kMillisecond);
