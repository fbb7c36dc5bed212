#include "windows/current_window.h"

#include <gtest/gtest.h>

namespace {

// Leaves the block early from inside two nested switches, as a failing step would.
int switch_twice_and_leave(WindowsState& windows, bool leave_early) {
  CurrentWindowFor outer(windows, 2);
  {
    CurrentWindowFor inner(windows, 4);
    if (leave_early) return windows.current_window;
  }
  return windows.current_window;
}

}  // namespace

TEST(CurrentWindowFor, PutsTheOldWindowBackOnEveryWayOut) {
  for (bool leave_early : {false, true}) {
    WindowsState windows;
    windows.current_window = 1;
    int seen = switch_twice_and_leave(windows, leave_early);
    EXPECT_EQ(seen, leave_early ? 4 : 2) << "early " << leave_early;
    EXPECT_EQ(windows.current_window, 1) << "early " << leave_early;
  }
}
