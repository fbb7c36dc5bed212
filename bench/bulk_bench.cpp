// Many files at once, the whole program as a user drives it: the built binary
// in an 80x25 pseudo-terminal with both windows listing, Copy, Backup and Move
// of All of 500, 5,000 and 20,000 files of 4 KiB from the left window's
// directory into the right one's, and Delete of All of them, each beside the
// common tool doing the same to the same files in the same round: `cp -r`,
// `rsync -a` (Backup with --no-sync), `rsync -a --fsync` (Backup as it is),
// `mv`, `rm`. The program's time runs from the key that answers its question
// to its next key wait; the tool's from its fork to its exit. Rounds take turns
// at going first; medians are reported, with each one's cost per file.
//   BRIMSTAVE_BULK_ROUNDS=N sets the rounds of every size (default 7, 5 and 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/harness.h"

namespace {

enum class Operation { copy, backup_no_sync, backup, move, remove };

struct Files {
  HostTree tree;
  std::filesystem::path source, destination;
  std::vector<std::string> names;
};

std::string file_name(int i) {
  std::string number = std::to_string(i);
  return "f" + std::string(5 - std::min<size_t>(5, number.size()), '0') + number + ".dat";
}

// The source directory holds the files (again), each with bytes of its own and
// no stored attributes, so that each has the archive bit; the destination is empty.
void make_files(Files& files) {
  std::filesystem::remove_all(files.source);
  std::filesystem::remove_all(files.destination);
  std::filesystem::create_directories(files.destination);
  for (size_t i = 0; i < files.names.size(); ++i)
    write_file(files.tree, "src/" + files.names[i], byte_pattern(4096, static_cast<int>(i)));
}

size_t count_in(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

bool program_has_option(const char* option) {
  return run_command(std::string(BRIMSTAVE_BINARY) + " --help 2>&1").output.find(option) != std::string::npos;
}

// The keys that run the operation on All, up to the one that answers its
// question (Delete first leaves the "." and ".." entries, on which it would
// take that one entry alone).
std::string keys_before_answer(Operation operation) {
  switch (operation) {
    case Operation::copy: return "cA";
    case Operation::backup_no_sync:
    case Operation::backup: return "b";
    case Operation::move: return "mA";
    case Operation::remove: return "\033OB\033OBdA";
  }
  return "";
}

// The program's time for the operation in ms, -1 when it did not run through.
double program_ms(const Files& files, Operation operation, bool no_sync) {
  std::vector<std::string> argv = {BRIMSTAVE_BINARY, "--drive=C=" + files.tree.root.string()};
  if (no_sync) argv.push_back("--no-sync");
  argv.push_back(files.source.string());
  argv.push_back(files.destination.string());
  PtySession session;
  if (!pty_start(session, argv)) return -1;
  std::string keys = keys_before_answer(operation);
  bool ready = pty_wait_for_key(session);
  for (size_t k = 0; ready && k < keys.size(); ++k) {
    // An escape sequence goes whole.
    size_t length = keys[k] == '\033' ? 3 : 1;
    ready = pty_type_and_wait(session, keys.substr(k, length));
    k += length - 1;
  }
  if (!ready) {
    pty_kill(session);
    return -1;
  }
  auto start = std::chrono::steady_clock::now();
  bool done = pty_type_and_wait(session, "y");
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!done || !pty_type(session, "q")) {
    pty_kill(session);
    return -1;
  }
  return pty_finish(session) == 0 ? ms : -1;
}

// The common tool's time for the same operation in ms, -1 when it failed.
double tool_ms(const Files& files, Operation operation) {
  std::string source = files.source.string(), destination = files.destination.string();
  std::vector<std::string> argv;
  switch (operation) {
    case Operation::copy: argv = {"cp", "-r", source + "/.", destination}; break;
    case Operation::backup_no_sync: argv = {"rsync", "-a", source + "/", destination + "/"}; break;
    case Operation::backup: argv = {"rsync", "-a", "--fsync", source + "/", destination + "/"}; break;
    case Operation::move: argv = {"mv", "-t", destination, "--"}; break;
    case Operation::remove: argv = {"rm", "--"}; break;
  }
  if (operation == Operation::move || operation == Operation::remove)
    for (const std::string& name : files.names) argv.push_back(source + "/" + name);
  return timed_run_ms(argv, false);
}

// What the operation leaves: every file in the destination (none left in the
// source after a move), or none in the source after a delete.
bool operation_done(const Files& files, Operation operation) {
  size_t n = files.names.size();
  if (operation == Operation::remove) return count_in(files.source) == 0;
  if (operation == Operation::move) return count_in(files.source) == 0 && count_in(files.destination) == n;
  return count_in(files.source) == n && count_in(files.destination) == n;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int rounds_for(int files) {
  if (const char* rounds = std::getenv("BRIMSTAVE_BULK_ROUNDS")) return std::max(1, std::atoi(rounds));
  return files >= 20000 ? 3 : files >= 5000 ? 5 : 7;
}

void bulk_beside_tool(benchmark::State& state, Operation operation, const char* tool) {
  int count = static_cast<int>(state.range(0));
  if (run_command(std::string("command -v ") + tool + " >/dev/null").status != 0) {
    state.SkipWithError((std::string(tool) + " is not installed").c_str());
    return;
  }
  bool no_sync = operation == Operation::backup_no_sync && program_has_option("--no-sync");
  Files files;
  files.source = files.tree.root / "src";
  files.destination = files.tree.root / "dst";
  for (int i = 0; i < count; ++i) files.names.push_back(file_name(i));
  std::vector<double> program_times, tool_times;
  for (auto _ : state) {
    int rounds = rounds_for(count);
    for (int round = 0; round < rounds; ++round)
      for (int turn = 0; turn < 2; ++turn) {
        bool program = (turn + round) % 2 == 0;
        make_files(files);
        run_command("sync");  // no writes of the last run are left to the kernel during this one
        double ms = program ? program_ms(files, operation, no_sync) : tool_ms(files, operation);
        if (ms < 0 || !operation_done(files, operation)) {
          state.SkipWithError(program ? "the program did not run the operation through" : "the tool failed");
          return;
        }
        (program ? program_times : tool_times).push_back(ms);
      }
    state.SetIterationTime(median(program_times) / 1000);
  }
  double program = median(program_times), other = median(tool_times);
  state.counters["brimstave_ms"] = program;
  state.counters["tool_ms"] = other;
  state.counters["ratio"] = program / other;
  state.counters["brimstave_us_per_file"] = program * 1000 / count;
  state.counters["tool_us_per_file"] = other * 1000 / count;
}

void register_sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(bulk_beside_tool, copy_beside_cp_r, Operation::copy, "cp")->Apply(register_sizes);
BENCHMARK_CAPTURE(bulk_beside_tool, backup_no_sync_beside_rsync_a, Operation::backup_no_sync, "rsync")
    ->Apply(register_sizes);
BENCHMARK_CAPTURE(bulk_beside_tool, backup_beside_rsync_a_fsync, Operation::backup, "rsync")->Apply(register_sizes);
BENCHMARK_CAPTURE(bulk_beside_tool, move_beside_mv, Operation::move, "mv")->Apply(register_sizes);
BENCHMARK_CAPTURE(bulk_beside_tool, delete_beside_rm, Operation::remove, "rm")->Apply(register_sizes);
