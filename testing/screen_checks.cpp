#include <cstdio>

#include "testing/harness.h"

namespace {

// Video and Snapshot both hold the 25 rows of cells; these read either.

template <typename Screen>
std::string cells_text(const Screen& screen, int row, int left, int right) {
  std::string text;
  for (int c = left; c <= right; ++c) text.push_back(static_cast<char>(screen.cells[row][c].ch));
  return text;
}

template <typename Screen>
testing::AssertionResult cells_show(const Screen& screen, int row, int column, const std::string& text, int attr) {
  std::string seen;
  std::string attributes;
  bool same = true;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    if (c >= kScreenColumns) return testing::AssertionFailure() << "text runs past column 79";
    const Cell& cell = screen.cells[row][c];
    seen.push_back(static_cast<char>(cell.ch));
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", cell.attr);
    attributes += hex;
    if (cell.ch != static_cast<uint8_t>(text[i]) || (attr >= 0 && cell.attr != attr)) same = false;
  }
  if (same) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "row " << row << " column " << column << " shows \"" << seen << "\" in" << attributes;
  failure << ", not \"" << text << "\"";
  if (attr >= 0) failure << " in " << std::hex << attr;
  return failure;
}

template <typename Screen>
int cells_changed(const Screen& before, const Screen& after) {
  int changed = 0;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      if (!(before.cells[row][column] == after.cells[row][column])) ++changed;
  return changed;
}

}  // namespace

std::string row_text(const Video& video, int row, int left, int right) { return cells_text(video, row, left, right); }

std::string row_text(const Snapshot& snapshot, int row, int left, int right) {
  return cells_text(snapshot, row, left, right);
}

testing::AssertionResult shows(const Snapshot& screen, int row, int column, const std::string& text, int attr) {
  return cells_show(screen, row, column, text, attr);
}

testing::AssertionResult shows(const Video& screen, int row, int column, const std::string& text, int attr) {
  return cells_show(screen, row, column, text, attr);
}

int changed_cells(const Snapshot& before, const Snapshot& after) { return cells_changed(before, after); }

int changed_cells(const Video& before, const Video& after) { return cells_changed(before, after); }

std::string changed_rows(const Snapshot& before, const Snapshot& after) {
  std::string rows;
  for (int row = 0; row < kScreenRows; ++row) {
    bool same = true;
    for (int column = 0; column < kScreenColumns; ++column)
      if (!(before.cells[row][column] == after.cells[row][column])) same = false;
    if (same) continue;
    if (!rows.empty()) rows += ' ';
    rows += std::to_string(row);
  }
  return rows;
}

testing::AssertionResult same_screen(const Snapshot& before, const Snapshot& after) {
  int changed = changed_cells(before, after);
  if (changed == 0 && before.cursor_row == after.cursor_row && before.cursor_column == after.cursor_column)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << changed << " cells changed; cursor " << before.cursor_row << ","
                                     << before.cursor_column << " then " << after.cursor_row << ","
                                     << after.cursor_column;
}

std::string listed_names(const Snapshot& screen, int window, int first_row) {
  int left = window == 1 ? 3 : 44;
  std::string names;
  for (int row = first_row; row <= 21; ++row) {
    std::string name = row_text(screen, row, left, left + 8);
    std::string extension = row_text(screen, row, left + 9, left + 11);
    name.erase(name.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    if (name.empty()) break;
    if (!names.empty()) names += ' ';
    names += extension.empty() ? name : name + "." + extension;
  }
  return names;
}

std::string sorted_names(const std::string& names) {
  std::vector<std::string> words;
  for (size_t at = 0; at < names.size();) {
    size_t end = names.find(' ', at);
    if (end == std::string::npos) end = names.size();
    words.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  std::sort(words.begin(), words.end());
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}
