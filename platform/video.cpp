/*
 * Carries out BIOS video services on a Video in memory. A scroll clips its rectangle, settles the
 * line count, counts a clear of the whole screen, moves the surviving rows and blanks the vacated
 * ones. Setting a mode reuses that scroll to clear the page. The counters only go up, so a display
 * can tell that something happened even where the cells look the same.
 */
#include "platform/video.h"

#include <algorithm>

namespace {

struct Rect {
  int top, left, bottom, right;
};

// The BIOS clips scroll rectangles to the screen.
Rect clip(int top, int left, int bottom, int right) {
  return {std::max(top, 0), std::max(left, 0), std::min(bottom, kScreenRows - 1), std::min(right, kScreenColumns - 1)};
}

void fill_row(Video& video, int row, const Rect& r, uint8_t fill) {
  for (int c = r.left; c <= r.right; ++c) video.cells[row][c] = Cell{' ', fill};
}

void copy_row(Video& video, int to, int from, const Rect& r) {
  for (int c = r.left; c <= r.right; ++c) video.cells[to][c] = video.cells[from][c];
}

// A clear of the whole screen (a full redraw starts with one) makes the
// terminal repaint every cell, so that whatever else wrote over it goes.
void count_clear(Video& video, const Rect& r, int lines) {
  // Callers must already have turned a line count of 0 into the height, or a plain clear would not
  // be counted here.
  if (r.top == 0 && r.left == 0 && r.bottom == kScreenRows - 1 && r.right == kScreenColumns - 1 && lines == kScreenRows)
    ++video.clears;
}

}  // namespace

void bios_set_mode(Video& video, uint8_t mode) {
  video.mode = mode;
  ++video.mode_sets;
  bios_scroll_up(video, 0, 0x07, 0, 0, kScreenRows - 1, kScreenColumns - 1);
  bios_set_cursor(video, 0, 0);
}

void bios_set_cursor(Video& video, int row, int column) {
  // Clamping here lets bios_write_char index the cells without a check of its own.
  video.cursor_row = std::clamp(row, 0, kScreenRows - 1);
  video.cursor_column = std::clamp(column, 0, kScreenColumns - 1);
}

void bios_read_cursor(const Video& video, int& row, int& column) {
  row = video.cursor_row;
  column = video.cursor_column;
}

void bios_scroll_up(Video& video, int lines, uint8_t fill, int top, int left, int bottom, int right) {
  Rect r = clip(top, left, bottom, right);
  // A rectangle wholly off the screen ends up inverted: top 30 stays 30 while bottom becomes 24.
  if (r.top > r.bottom || r.left > r.right) return;
  int height = r.bottom - r.top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  count_clear(video, r, lines);
  // Works from the top down so that each row is read before it is overwritten. For rows 2 to 6 and
  // 2 lines, rows 4 to 6 go to 2 to 4, then 5 and 6 are filled.
  for (int row = r.top; row + lines <= r.bottom; ++row) copy_row(video, row, row + lines, r);
  for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) fill_row(video, row, r, fill);
}

void bios_scroll_down(Video& video, int lines, uint8_t fill, int top, int left, int bottom, int right) {
  Rect r = clip(top, left, bottom, right);
  if (r.top > r.bottom || r.left > r.right) return;
  int height = r.bottom - r.top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  count_clear(video, r, lines);
  // Runs from the bottom up, since the other direction would overwrite rows still to be copied.
  for (int row = r.bottom; row - lines >= r.top; --row) copy_row(video, row, row - lines, r);
  for (int row = r.top; row < r.top + lines; ++row) fill_row(video, row, r, fill);
}

void bios_write_char(Video& video, uint8_t ch, uint8_t attr) {
  video.cells[video.cursor_row][video.cursor_column] = Cell{ch, attr};
  ++video.writes;
}

uint16_t bios_equipment(const Video& video) { return video.equipment; }
