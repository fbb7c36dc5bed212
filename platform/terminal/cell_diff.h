#pragma once
#include <vector>

#include "platform/video.h"

/// A stretch of cells on one row that differ from what the terminal shows.
struct CellRun {
  int row = 0;
  int column = 0;
  int length = 0;
};

/// Every cell of the screen, as one run a row.
std::vector<CellRun> every_cell();

/// The cells of `wanted` that differ from `shown`, as runs in screen order.
std::vector<CellRun> changed_runs(const Cell (&shown)[kScreenRows][kScreenColumns],
                                  const Cell (&wanted)[kScreenRows][kScreenColumns]);
