#include "platform/terminal/screen_fit.h"

namespace {

constexpr int kDroppedRow = 23;

bool blank_row(const Cell (&cells)[kScreenRows][kScreenColumns], int row) {
  for (const Cell& cell : cells[row])
    if (cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) return false;
  return true;
}

}  // namespace

ScreenFit fit_screen(const Cell (&cells)[kScreenRows][kScreenColumns], int rows, int columns) {
  if (columns < kScreenColumns || rows < kScreenRows - 1) return ScreenFit::too_small;
  if (rows >= kScreenRows) return ScreenFit::whole;
  return blank_row(cells, kDroppedRow) ? ScreenFit::without_row_23 : ScreenFit::from_row_1;
}

int terminal_row(ScreenFit fit, int row) {
  switch (fit) {
    case ScreenFit::whole: return row;
    case ScreenFit::without_row_23: return row < kDroppedRow ? row : row == kDroppedRow ? -1 : row - 1;
    case ScreenFit::from_row_1: return row - 1;
    case ScreenFit::too_small: return -1;
  }
  return -1;
}

int cursor_terminal_row(ScreenFit fit, int row) {
  for (int r = row; r >= 0; --r)
    if (terminal_row(fit, r) >= 0) return terminal_row(fit, r);
  return 0;
}
