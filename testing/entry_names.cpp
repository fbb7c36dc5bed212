#include "testing/harness.h"

std::string entry_names(Program& program, PoolRef table, int attribute) {
  std::string names;
  for (int i = 1; table_slot(program, table, i) != 0; ++i) {
    const DirEntry& entry = entry_at(program, table, i);
    if (attribute >= 0 && entry.display_attribute != attribute) continue;
    if (!names.empty()) names += ' ';
    names += entry.name;
    if (entry.extension[0] != 0) names += std::string(".") + entry.extension;
  }
  return names;
}
