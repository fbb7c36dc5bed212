#include "platform/dos/slices.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_fixture.h"

// Every index is worked exactly once, however the work is cut; helper threads
// block every signal, so the program's handlers run on its own thread.
TEST(InSlices, EveryIndexOnceAndNoSignalsOnHelpers) {
  std::thread::id self = std::this_thread::get_id();
  for (size_t n : {size_t{0}, size_t{1}, size_t{2047}, size_t{2048}, size_t{4 * 2048 + 3}, size_t{100000}}) {
    std::vector<std::atomic<int>> worked(n);
    std::atomic<int> helpers_with_signals{0};
    in_slices(n, [&](size_t begin, size_t end) {
      if (std::this_thread::get_id() != self) {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        if (sigismember(&mask, SIGINT) != 1 || sigismember(&mask, SIGWINCH) != 1) ++helpers_with_signals;
      }
      for (size_t i = begin; i < end; ++i) ++worked[i];
    });
    size_t once = 0;
    for (const auto& w : worked) once += w == 1;
    EXPECT_EQ(once, n) << n << " entries";
    EXPECT_EQ(helpers_with_signals, 0) << n << " entries";
  }
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0) << "the program's own thread keeps its signals";
}

// A directory large enough to be looked at on several threads lists every entry
// with its own size and attributes.
TEST(InSlices, ALargeListingShowsEveryEntryAsItIs) {
  TempDir dir;
  constexpr int kFiles = 3 * 2048 + 5;
  for (int i = 0; i < kFiles; ++i) write_host_file(dir.path + "/F" + std::to_string(i), std::string(i % 7, 'x'));
  auto machine = start_machine(drive_config(dir.path));
  int listed = 0, right = 0;
  for (bool more = dos_find_first(machine->dos, "C:\\*.*", 0x16); more; more = dos_find_next(machine->dos)) {
    std::string name(reinterpret_cast<const char*>(machine->area + kFindName));
    const uint8_t* size = machine->area + kFindSize;
    int number = std::stoi(name.substr(1));
    right += size[0] == number % 7 && size[1] == 0 && machine->area[kFindAttribute] == 0x20;
    ++listed;
  }
  EXPECT_EQ(listed, kFiles);
  EXPECT_EQ(right, kFiles);
}
