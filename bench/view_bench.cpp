// Paging through a large file with PgDn held down: a text file through the
// text dump and a binary file through the hex dump, 1 and 10 MiB each, so
// that the cost per MiB shows whether it grows linearly with the file.
#include <benchmark/benchmark.h>

#include <random>

#include "commands/view.h"
#include "testing/harness.h"

namespace {

// A keyboard held on PgDn after one dump letter; it counts its waits. (The
// screen benchmark measures what one PgDn of a dump sends to the terminal.)
struct PagingConsole final : Console {
  KeyPress first;
  bool chosen = false;
  int waits = 0;

  bool wait_key(const Video&, KeyPress& key) override {
    ++waits;
    key = chosen ? KeyPress{0, kKeyPgDn - 200} : first;
    chosen = true;
    return true;
  }
  void show_progress(const Video&) override {}
  void write_console(uint8_t) override {}
  void release_terminal(const Video&) override {}
  void reclaim_terminal() override {}
  bool break_requested() override { return false; }
  [[noreturn]] void end_program(int status) override { throw ProgramEnded{status}; }
};

std::string binary_bytes(size_t bytes) {
  std::mt19937 random(11);
  std::string data(bytes, '\0');
  for (char& ch : data) ch = static_cast<char>(random());
  return data;
}

void page_through(benchmark::State& state, char kind) {
  const size_t mib = static_cast<size_t>(state.range(0));
  HostTree tree;
  write_file(tree, "big.dat", kind == 'T' ? text_lines(mib << 20) : binary_bytes(mib << 20));
  // The first screen over the tree, then View on its one file with the paging keyboard.
  auto machine = program_machine(tree);
  run_keys(*machine, {'Q'});
  Program& program = machine->program;
  PagingConsole keyboard;
  program.dos.console = &keyboard;
  for (auto _ : state) {
    keyboard = PagingConsole{};
    keyboard.first = KeyPress{static_cast<uint8_t>(kind), 0};
    view_file(program);
  }
  int pages = keyboard.waits - 2;  // the choice and the key after "End of file " wait too
  state.counters["pages"] = pages;
  state.counters["MiB"] = static_cast<double>(mib);
  state.counters["time_per_page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
  state.counters["time_per_MiB"] = benchmark::Counter(static_cast<double>(mib),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(page_through, text_dump, 'T')->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page_through, hex_dump, 'H')->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
