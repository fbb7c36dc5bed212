#include "platform/dos/slices.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Below this many entries one thread is done sooner than eight: measured on a
// 15-core machine, whole starts in a pty, eight threads cost 3 to 4 ms more
// at 500 to 2,000 entries (waiting to be scheduled when the cores are busy),
// broke even at 5,000 and saved about 6 ms at 10,000.
constexpr size_t kLeastForThreads = 4096;
constexpr size_t kMostThreads = 8;

struct Slice {
  const std::function<void(size_t, size_t)>* work;
  size_t begin, end;
};

void* run_slice(void* argument) {
  const Slice& slice = *static_cast<const Slice*>(argument);
  (*slice.work)(slice.begin, slice.end);
  return nullptr;
}

// The cores are counted once: the count is read from /sys at each asking.
size_t cores() {
  static const size_t counted = std::max(1u, std::thread::hardware_concurrency());
  return counted;
}

}  // namespace

void in_slices(size_t n, const std::function<void(size_t begin, size_t end)>& work) {
  if (n < kLeastForThreads) {
    work(0, n);
    return;
  }
  size_t threads = std::min(kMostThreads, cores());
  size_t per = (n + threads - 1) / threads;
  std::vector<Slice> slices;
  for (size_t begin = per; begin < n && threads > 1; begin += per) slices.push_back({&work, begin, std::min(n, begin + per)});
  std::vector<pthread_t> helpers(slices.size());
  std::vector<bool> started(slices.size(), false);
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  for (size_t i = 0; i < slices.size(); ++i) started[i] = pthread_create(&helpers[i], nullptr, run_slice, &slices[i]) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  work(0, std::min(n, slices.empty() ? n : per));
  // A slice whose thread could not start is worked here.
  for (size_t i = 0; i < slices.size(); ++i) {
    if (started[i]) pthread_join(helpers[i], nullptr);
    else work(slices[i].begin, slices[i].end);
  }
}
