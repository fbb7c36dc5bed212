#include "testing/harness.h"

namespace {

constexpr char kFooter[] = "PgDn  - page down or space      Esc  - abort";
constexpr uint8_t kTitleBlock = 0xDB;

std::string without_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

DumpSeen dump_seen(const Machine& machine) {
  DumpSeen seen;
  for (const Snapshot& screen : machine.console.snapshots) {
    if (row_text(screen, 22).find(kFooter) == std::string::npos) continue;
    // A two-row title takes row 2 and the dump area starts below it.
    int first = screen.cells[2][0].ch == kTitleBlock ? 3 : 2;
    std::vector<std::string> page;
    for (int row = first; row <= 21; ++row) page.push_back(without_trailing_blanks(row_text(screen, row, 1, 78)));
    while (!page.empty() && page.back().empty()) page.pop_back();
    seen.pages.push_back(page);
    seen.message = without_trailing_blanks(row_text(screen, 24, 1));
  }
  return seen;
}

ViewRun::ViewRun(const std::string& content, std::vector<int> keys) {
  write_file(tree, "f.txt", content);
  machine = program_machine(tree);
  keys.push_back('Q');
  status = run_keys(*machine, keys);
  seen = dump_seen(*machine);
}

std::string waiting(const std::string& message) { return message + "  Press any key to continue"; }

std::string text_lines(size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    std::string words = "line " + std::to_string(line) + ":";
    for (int length = 7 + line * 37 % 70; static_cast<int>(words.size()) < length;) words += " text";
    text += words.substr(0, 7 + line * 37 % 70) + "\r\n";
  }
  text.resize(bytes);
  return text;
}
