// The whole program as a user starts it: the built binary in an 80x25
// pseudo-terminal, from exec to its exit after the first screen and a typed Q,
// in directories of 20, 1,000, 10,000 and 100,000 entries (half of them long
// names), each run beside `ls -lU` and `find -ls` on the same directory in
// turn, rounds interleaved, medians reported. The counters give each median in
// milliseconds and the program's time as a ratio of `ls -lU`'s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/harness.h"

namespace {

// The directory of `entries` entries, made once for the whole run.
const HostTree& directory_of(int entries) {
  static std::map<int, HostTree> trees;
  auto [it, made] = trees.try_emplace(entries);
  if (made)
    for (int i = 0; i < entries; ++i) {
      std::string number = std::to_string(i);
      make_file(it->second, "d/" + (i % 2 == 0 ? "F" + number + ".DAT" : "Long file name " + number + ".text"), 0);
    }
  return it->second;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_ProcessBesideTools(benchmark::State& state) {
  int entries = static_cast<int>(state.range(0));
  const HostTree& tree = directory_of(entries);
  std::string dir = (tree.root / "d").string();
  std::vector<std::vector<std::string>> commands = {
      {BRIMSTAVE_BINARY, "--drive=C=" + tree.root.string(), dir},
      {"ls", "-lU", dir},
      {"find", dir, "-ls"},
  };
  int rounds = entries >= 100000 ? 7 : entries >= 10000 ? 15 : 31;
  std::vector<std::vector<double>> times(commands.size());
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round)
      for (size_t c = 0; c < commands.size(); ++c) {
        double ms = timed_run_ms(commands[c], c == 0, "Q");
        if (ms < 0) {
          state.SkipWithError(("a command failed: " + commands[c][0]).c_str());
          return;
        }
        times[c].push_back(ms);
      }
    state.SetIterationTime(median(times[0]) / 1000);
  }
  state.counters["brimstave_ms"] = median(times[0]);
  state.counters["ls_lU_ms"] = median(times[1]);
  state.counters["find_ls_ms"] = median(times[2]);
  state.counters["of_ls_lU"] = median(times[0]) / median(times[1]);
}
BENCHMARK(BM_ProcessBesideTools)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
