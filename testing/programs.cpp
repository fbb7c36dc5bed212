#include <fstream>
#include <sstream>

#include "testing/harness.h"

void make_host_program(const HostTree& tree, const std::string& name, const std::string& more) {
  std::filesystem::path file = tree.root / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done; "
                      << "echo \"pwd=$(pwd)\"; echo \"path=$PATH\"; } > " << (tree.root / "record.txt") << "\n"
                      << more << "\n";
  using std::filesystem::perms;
  std::filesystem::permissions(file, perms::owner_all | perms::group_read | perms::others_read);
}

std::string recorded(const HostTree& tree, const std::string& key) {
  std::ifstream in(tree.root / "record.txt");
  std::string line, values;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    if (!values.empty()) values += '|';
    values += line.substr(key.size() + 1);
  }
  return values;
}

void cursor_to(Program& program, const std::string& wanted) {
  DirWindow& window = current_window_record(program);
  for (int i = 1; table_slot(program.pool, window.entries, i) != 0; ++i) {
    const DirEntry& entry = entry_at(program.pool, window.entries, i);
    std::string name = entry.name;
    if (entry.extension[0] != '\0') name += std::string(".") + entry.extension;
    if (name != wanted) continue;
    window.cursor_index = i;
    window.cursor_row = static_cast<int16_t>(std::min(i - 1, static_cast<int>(window.last_row)));
    return;
  }
  ADD_FAILURE() << wanted << " is not listed";
}
