#pragma once
#include "windows/records.h"

/// Makes a window current for the duration of the enclosing block and puts the
/// window that was current back on every way out of it. A plain assignment of
/// `current_window` is kept for the user's focus moving for good.
struct CurrentWindowFor {
  CurrentWindowFor(WindowsState& windows, int window) : windows(windows), remembered(windows.current_window) {
    windows.current_window = window;
  }
  ~CurrentWindowFor() { windows.current_window = remembered; }
  CurrentWindowFor(const CurrentWindowFor&) = delete;
  CurrentWindowFor& operator=(const CurrentWindowFor&) = delete;

  WindowsState& windows;
  int remembered;
};
