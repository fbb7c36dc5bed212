#pragma once
// How the 80x25 screen sits on a terminal of another size. Row 23 is always
// blank in the program's own screens (the message area writes on row 24), so
// a terminal of 24 rows, the size most terminals open at, loses nothing
// without it.
#include "platform/video.h"

enum class ScreenFit {
  whole,           ///< 25 rows or more: every row, at the top left
  without_row_23,  ///< 24 rows: rows 0 to 22, then row 24 on the last line
  from_row_1,      ///< 24 rows while row 23 holds something (the key probe): rows 1 to 24
  too_small,       ///< fewer than 24 rows or 80 columns: the notice instead
};

ScreenFit fit_screen(const Cell (&cells)[kScreenRows][kScreenColumns], int rows, int columns);
/// The terminal row that shows screen row `row`; -1 when it is not shown.
int terminal_row(ScreenFit fit, int row);
/// The terminal row for the cursor on screen row `row`: a row that is not
/// shown puts it on the nearest one above that is, or on the first.
int cursor_terminal_row(ScreenFit fit, int row);
