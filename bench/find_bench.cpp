// Reading a directory of 10,000 entries, half of them long names, through find
// first/next, beside `ls -lU` on the same directory in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/headless.h"

namespace {

constexpr int kEntries = 10000;

struct BenchDirectory {
  std::string path;
  BenchDirectory() {
    char pattern[] = "/tmp/find_bench.XXXXXX";
    path = mkdtemp(pattern);
    for (int i = 0; i < kEntries; ++i) {
      std::string name = i % 2 == 0 ? "F" + std::to_string(i) + ".DAT" : "Long file name number " + std::to_string(i) + ".text";
      int fd = open((path + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
      close(fd);
    }
  }
  ~BenchDirectory() {
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
};

BenchDirectory& bench_directory() {
  static BenchDirectory directory;
  return directory;
}

// A machine over the bench directory; false (and the benchmark skipped) when it cannot start.
bool start_machine(benchmark::State& state, DosServices& dos, HeadlessConsole& console, Video& video, uint8_t* area) {
  DosConfig config;
  DriveMount mount;
  mount.host_dir = bench_directory().path;
  config.drives.push_back(mount);
  config.host_start_dir = mount.host_dir;
  std::string error;
  if (!dos_start(dos, config, console, video, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  dos_set_transfer_area(dos, area);
  return true;
}

void read_whole_directory(benchmark::State& state, DosServices& dos) {
  int found = 0;
  for (bool more = dos_find_first(dos, "C:\\????????.???", 0x16); more; more = dos_find_next(dos)) ++found;
  if (found != kEntries) state.SkipWithError("not every entry was found");
}

// The directory read again, as a window re-reads it: its aliases are known.
void BM_FindFirstNext(benchmark::State& state) {
  HeadlessConsole console;
  Video video;
  DosServices dos;
  uint8_t area[kTransferAreaSize];
  if (!start_machine(state, dos, console, video, area)) return;
  for (auto _ : state) read_whole_directory(state, dos);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindFirstNext)->Unit(benchmark::kMillisecond);

// The first reading of a run: every entry gets its DOS name and creation time.
void BM_FindFirstNextNewRun(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessConsole console;
    Video video;
    DosServices dos;
    uint8_t area[kTransferAreaSize];
    if (!start_machine(state, dos, console, video, area)) return;
    read_whole_directory(state, dos);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindFirstNextNewRun)->Unit(benchmark::kMillisecond);

void BM_LsLU(benchmark::State& state) {
  for (auto _ : state) {
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execlp("ls", "ls", "-lU", bench_directory().path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ls -lU failed");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LsLU)->Unit(benchmark::kMillisecond);

}  // namespace
