// What one key costs the terminal: the cells that differ between the screen
// before and after the key (what the terminal backend sends) and the character
// writes the program made for it. A run starts in a directory of 45 files, or of 1,000.
// A PgDn of a dump is measured from one full page to the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "commands/marks.h"
#include "core/first_screen.h"
#include "windows/cursor.h"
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

// The work of a full redraw and of F9 (without the terminal), in microseconds,
// in a listing of `files` files: the least mean of several batches (the
// machine's other load only ever adds), F9 on one file again and again with
// the cursor put back after each.
struct KeyWork {
  double redraw_us = 0;
  double f9_us = 0;
};

KeyWork key_work(int files) {
  HostTree tree;
  for (int i = 0; i < files; ++i) make_file(tree, "list/f" + std::to_string(i), 1000);
  auto machine = program_machine(tree, RunSetup{.start = "list"});
  MemoryOptions growing;
  growing.grow_to = 64u << 20;
  run_keys(*machine, {'Q'}, growing);
  Program& program = machine->program;
  move_entry_cursor(program, kKeyDown);
  move_entry_cursor(program, kKeyDown);  // past . and .. onto a file
  constexpr int kBatches = 7, kRedraws = 500, kMarks = 5000;
  using Clock = std::chrono::steady_clock;
  auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  KeyWork work{1e9, 1e9};
  for (int batch = 0; batch < kBatches; ++batch) {
    auto start = Clock::now();
    for (int i = 0; i < kRedraws; ++i) redraw_screen(program);
    work.redraw_us = std::min(work.redraw_us, us(Clock::now() - start) / kRedraws);
    Clock::duration marking{};
    for (int i = 0; i < kMarks; ++i) {
      auto before = Clock::now();
      toggle_mark(program);
      marking += Clock::now() - before;
      move_entry_cursor(program, kKeyUp);
    }
    work.f9_us = std::min(work.f9_us, us(marking) / kMarks);
  }
  return work;
}

// Goal: a full redraw and F9 in 100,000 entries within 1.2 times their cost in 1,000.
void key_work_beside_size(benchmark::State& state) {
  KeyWork small, large;
  for (auto _ : state) {
    small = key_work(1000);
    large = key_work(100000);
    state.SetIterationTime((small.redraw_us + large.redraw_us) / 1e6);
  }
  state.counters["redraw_us_1000"] = small.redraw_us;
  state.counters["redraw_us_100000"] = large.redraw_us;
  state.counters["redraw_of_1000"] = large.redraw_us / small.redraw_us;
  state.counters["f9_us_1000"] = small.f9_us;
  state.counters["f9_us_100000"] = large.f9_us;
  state.counters["f9_of_1000"] = large.f9_us / small.f9_us;
}

}  // namespace

BENCHMARK(key_work_beside_size)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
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
