#include "testing/harness.h"

namespace {

template <typename Screen>
std::string cells_text(const Screen& screen, int row, int left, int right) {
  std::string text;
  for (int c = left; c <= right; ++c) text.push_back(static_cast<char>(screen.cells[row][c].ch));
  return text;
}

}  // namespace

std::string row_text(const Video& video, int row, int left, int right) { return cells_text(video, row, left, right); }

std::string row_text(const Snapshot& snapshot, int row, int left, int right) {
  return cells_text(snapshot, row, left, right);
}
