// The whole program as a user starts it: the built binary in an 80x25
// pseudo-terminal, from exec to its exit after the first screen and a typed Q,
// in directories of 20, 1,000, 10,000 and 100,000 entries (half of them long
// names), each run beside `ls -lU` and `find -ls` on the same directory in
// turn, rounds interleaved, medians reported. The counters give each median in
// milliseconds, the program's time as a ratio of `ls -lU`'s, the peak resident
// memory of the program and of `ls -lU`, and the program's ratio to the
// goals' reference, derived: the reference is not run here, its ratio to
// `ls -lU` comes from the figures the goals were set with.
// The text dump paging goal runs beside `less` (BM_TextDumpPagingBesideLess).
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

// The goals' reference start-up over `ls -lU`'s at each size, derived from
// the figures the goals were set with (the program over `ls -lU` divided by the
// program over the reference, midpoints of the ranges given): 1.6 / 1.22 at 20 entries,
// 0.555 / 1.24 at 10,000, 0.555 / 1.18 at 100,000; at 1,000, where only the
// program over the reference was given (1.315), the program over `ls -lU` is the README's
// figure of the same code (0.91). Its peak memory at 100,000 entries: 11.6 MB
// beside `ls -lU`'s 27.
double reference_over_ls(int entries) {
  switch (entries) {
    case 20: return 1.6 / 1.22;
    case 1000: return 0.91 / 1.315;
    case 10000: return 0.555 / 1.24;
    default: return 0.555 / 1.18;
  }
}
constexpr double kReferencePeakOverLs = 11.6 / 27;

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
  std::vector<long> peak_kb(commands.size());
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round)
      for (size_t c = 0; c < commands.size(); ++c) {
        TimedRun run = timed_run(commands[c], c == 0, "Q");
        if (run.ms < 0) {
          state.SkipWithError(("a command failed: " + commands[c][0]).c_str());
          return;
        }
        times[c].push_back(run.ms);
        peak_kb[c] = std::max(peak_kb[c], run.peak_kb);
      }
    state.SetIterationTime(median(times[0]) / 1000);
  }
  state.counters["brimstave_ms"] = median(times[0]);
  state.counters["ls_lU_ms"] = median(times[1]);
  state.counters["find_ls_ms"] = median(times[2]);
  state.counters["of_ls_lU"] = median(times[0]) / median(times[1]);
  // Goal: at most 1.0.
  state.counters["of_reference_derived"] = median(times[0]) / median(times[1]) / reference_over_ls(entries);
  state.counters["brimstave_peak_MB"] = peak_kb[0] / 1024.0;
  state.counters["ls_lU_peak_MB"] = peak_kb[1] / 1024.0;
  // Goal at 100,000 entries: at most 2.0 (the reference's 11.6 MB beside `ls -lU`'s 27 then, this run's `ls -lU` now).
  state.counters["peak_of_reference_derived"] = static_cast<double>(peak_kb[0]) / (peak_kb[1] * kReferencePeakOverLs);
}
BENCHMARK(BM_ProcessBesideTools)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The text dump paging a text file to its end beside `less` paging it page by
// page: each in the pseudo-terminal with its keys typed ahead of it, a few
// at a time as its output comes (the program: V, T, a Space for each full
// page, then Space and Q until it ends; `less -E`,
// which ends at the file's end: Spaces), rounds
// interleaved, medians. Both show every line of the file once, so the time per
// line shown is the time over the file's lines.
void BM_TextDumpPagingBesideLess(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  HostTree tree;
  std::string text = text_lines(bytes);
  write_file(tree, "notes.txt", text);
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  std::string root = tree.root.string();
  auto spaces = [](const std::string&) { return std::string(16, ' '); };
  std::vector<double> program_ms, less_ms;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      // Past the full pages (lines / 20 is never more than the dump's waits)
      // Space and Q at each output: a dump takes the Space and ignores Q, the
      // listing's menu takes the Space and Q ends the program.
      size_t pages_left = lines / 20;
      auto pages = [&pages_left](const std::string&) {
        size_t now = std::min<size_t>(pages_left, 16);
        pages_left -= now;
        return now > 0 ? std::string(now, ' ') : std::string(" Q");
      };
      TimedRun program = timed_run({BRIMSTAVE_BINARY, "--drive=C=" + root, root}, true, "VT", pages);
      TimedRun less = timed_run({"less", "-E", root + "/notes.txt"}, true, "", spaces);
      if (program.ms < 0 || less.ms < 0) {
        state.SkipWithError("a pager failed");
        return;
      }
      program_ms.push_back(program.ms);
      less_ms.push_back(less.ms);
    }
    state.SetIterationTime(median(program_ms) / 1000);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["brimstave_us_per_line"] = median(program_ms) * 1000 / static_cast<double>(lines);
  state.counters["less_us_per_line"] = median(less_ms) * 1000 / static_cast<double>(lines);
  // Goal: at most 1.0.
  state.counters["of_less"] = median(program_ms) / median(less_ms);
}
BENCHMARK(BM_TextDumpPagingBesideLess)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
