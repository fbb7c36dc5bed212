#include "platform/terminal/cell_diff.h"

std::vector<CellRun> every_cell() {
  std::vector<CellRun> runs;
  for (int row = 0; row < kScreenRows; ++row) runs.push_back(CellRun{row, 0, kScreenColumns});
  return runs;
}

std::vector<CellRun> changed_runs(const Cell (&shown)[kScreenRows][kScreenColumns],
                                  const Cell (&wanted)[kScreenRows][kScreenColumns]) {
  std::vector<CellRun> runs;
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      if (shown[row][column] == wanted[row][column]) {
        ++column;
        continue;
      }
      int start = column;
      while (column < kScreenColumns && !(shown[row][column] == wanted[row][column])) ++column;
      runs.push_back(CellRun{row, start, column - start});
    }
  }
  return runs;
}
