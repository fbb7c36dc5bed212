// The trust of one run over many files in what its look-ups checked (CheckedLookups).
#include "platform/dos/name_table.h"

void begin_run(NameTables& tables) { tables.checked.in_run = true; }

void end_run(NameTables& tables) {
  tables.checked.in_run = false;
  forget_checked(tables);
}

void forget_checked(NameTables& tables) {
  tables.checked.tables.clear();
  tables.checked.chains.clear();
}

NameTable* trusted_table(NameTables& tables, const std::string& dir) {
  if (!tables.checked.in_run) return nullptr;
  auto found = tables.checked.tables.find(dir);
  return found != tables.checked.tables.end() ? found->second : nullptr;
}

void trust_table(NameTables& tables, const std::string& dir, NameTable& table) {
  // A table that the layer's own changes do not keep is as stale as another program leaves it.
  if (tables.checked.in_run && tables.keep_own_changes) tables.checked.tables[dir] = &table;
}
