#include "testing/harness.h"

int find_screen(const Machine& machine, int row, const std::string& text, int from) {
  const std::vector<Snapshot>& screens = machine.console.snapshots;
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(screens.size()); ++i)
    if (row_text(screens[i], row).find(text) != std::string::npos) return i;
  return -1;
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
