// What the terminal itself sees of the program, in a real tmux pane: the
// bytes one key sends (a Down within the page, a Down that scrolls, a full
// redraw, F9 beside Down in a listing of 1,000 files) under the terminfo
// entries of tmux, xterm and the Linux console,
// and how often the program is woken while it waits for a key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testing/tmux_pane.h"

namespace {

constexpr int kFiles = 45;
constexpr int kEntryRows = 20;  // the rows of a window's entry area under a one-line title

// A name of eight letters and an extension of three that shares little with
// its neighbours in the sorted listing.
std::string varied_name(int i) {
  std::string name;
  for (int k = 0; k < 11; ++k) name += static_cast<char>('a' + (i * 7 + k * 5 + i * k * 3) % 26);
  return name.substr(0, 8) + "." + name.substr(8);
}

// A pane running the program in a directory of `files` files under `term`:
// f0, f1, ... of 1,000 bytes, or with `varied` names and sizes.
std::unique_ptr<TmuxPane> listing_pane(const std::string& term, int files = kFiles, bool varied = false) {
  auto pane = std::make_unique<TmuxPane>();
  for (int i = 0; i < files; ++i) {
    std::string name = varied ? varied_name(i) : std::string("f").append(std::to_string(i));
    make_file(pane->tree, std::string("list/").append(name), varied ? static_cast<uint64_t>(i) * i * 977 : 1000);
  }
  pane->start("TERM=" + term, "--drive=C=" + shell_quoted(pane->tree.root.string()), "list");
  if (!pane->wait_for_text("Clear_marks")) return nullptr;
  return pane;
}

// Waits until the pane's cursor has stood still for 150 ms.
void settle(const TmuxPane& pane) {
  std::string last;
  for (int still = 0; still < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string now = pane.pane_format("#{cursor_x},#{cursor_y}") + pane.screen();
    still = now == last ? still + 1 : 0;
    last = now;
  }
}

// The bytes the program writes to the terminal for `key`.
size_t bytes_for_key(const TmuxPane& pane, const std::string& key) {
  std::filesystem::path log = pane.tree.root / "output.bin";
  std::filesystem::remove(log);
  run_command(pane.tmux + " pipe-pane -t e2e " + shell_quoted("cat > " + shell_quoted(log.string())));
  pane.send(key);
  settle(pane);
  run_command(pane.tmux + " pipe-pane -t e2e");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
}

// `key` after `before` (keys sent one by one, each given time to act), in a
// listing of `files` files.
void key_bytes_in(benchmark::State& state, int files, const char* term, std::vector<std::string> before,
                  const char* key, bool varied = false) {
  size_t bytes = 0;
  for (auto _ : state) {
    auto pane = listing_pane(term, files, varied);
    if (!pane) {
      state.SkipWithError("the program did not start in tmux");
      return;
    }
    for (const std::string& k : before) pane->send(k);
    settle(*pane);
    bytes = bytes_for_key(*pane, key);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void key_bytes(benchmark::State& state, const char* term, std::vector<std::string> before, const char* key) {
  key_bytes_in(state, kFiles, term, before, key);
}

void key_bytes_varied(benchmark::State& state, const char* term, std::vector<std::string> before, const char* key) {
  key_bytes_in(state, kFiles, term, before, key, true);
}

// The times the waiting program is woken in one second.
void idle_wakeups(benchmark::State& state) {
  long wakeups = -1;
  for (auto _ : state) {
    auto pane = listing_pane("tmux-256color");
    if (!pane) {
      state.SkipWithError("the program did not start in tmux");
      return;
    }
    settle(*pane);
    std::string pid = run_command("pgrep -P " + pane->pane_format("#{pane_pid}")).output;
    auto switches = [&pid] {
      std::istringstream status(read_text_file("/proc/" + std::to_string(std::stol(pid)) + "/status"));
      long total = 0;
      for (std::string name; status >> name;)
        if (name == "voluntary_ctxt_switches:" || name == "nonvoluntary_ctxt_switches:") {
          long count = 0;
          status >> count;
          total += count;
        }
      return total;
    };
    long before = switches();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wakeups = switches() - before;
  }
  state.counters["wakeups_per_second"] = static_cast<double>(wakeups);
}

const std::vector<std::string> kToLastRow(kEntryRows - 1, "Down");

}  // namespace

BENCHMARK_CAPTURE(key_bytes, down_tmux, "tmux-256color", {}, "Down")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, down_xterm, "xterm-256color", {}, "Down")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, down_linux, "linux", {}, "Down")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, scrolling_down_tmux, "tmux-256color", kToLastRow, "Down")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, scrolling_down_xterm, "xterm-256color", kToLastRow, "Down")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, scrolling_down_linux, "linux", kToLastRow, "Down")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes_varied, scrolling_down_varied_names_tmux, "tmux-256color", kToLastRow, "Down")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes, redraw_tmux, "tmux-256color", {}, "S-F1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(idle_wakeups)->Iterations(1)->Unit(benchmark::kMillisecond);
// F9 rewrites the marked line and the header total and moves the pointer, as Down moves it.
BENCHMARK_CAPTURE(key_bytes_in, down_1000_files_tmux, 1000, "tmux-256color", {"Down", "Down"}, "Down")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key_bytes_in, f9_1000_files_tmux, 1000, "tmux-256color", {"Down", "Down"}, "F9")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
