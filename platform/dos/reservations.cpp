// The reservations of DOS names whose host names are gone: kept while a
// listing can still name them, given back after.
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/host.h"
#include "platform/dos/name_table.h"

namespace {

// Counts directories, not listings: listing one directory again takes no second place.
constexpr size_t kDirectoriesShown = 8;

}  // namespace

// The emptied entry stays in the vector, so the positions the indexes hold for other entries
// remain right.
void give_up(NameTable& table, uint32_t i) {
  index_erase(table.by_dos, i);
  index_erase(table.by_host, i);
  table.entries[i].host_at = table.entries[i].dos_at = kNoName;
}

// `only` is one entry's position, or kEveryEntry for the whole table.
void give_back_reservations(NameTables& tables, NameTable& table, uint32_t only) {
  bool shown = std::find(tables.recent.begin(), tables.recent.end(), &table) != tables.recent.end();
  std::vector<std::string> held;  // the DOS names of this directory's open handles
  if (tables.files != nullptr) {
    for (const OpenFile& file : *tables.files) {
      struct stat st;
      // Tables are compared, not path strings, so the handle's directory is resolved first.
      if (file.fd >= 0 && !file.dos_dir.empty() && table_of(tables, file.dos_dir, st) == &table)
        held.push_back(file.dos_name);
    }
  }
  uint32_t begin = only == kEveryEntry ? 0 : only;
  uint32_t end = only == kEveryEntry ? static_cast<uint32_t>(table.entries.size()) : only + 1;
  for (uint32_t i = begin; i < end; ++i) {
    const NameEntry& entry = table.entries[i];
    // A listed mark counts only while the table is among the recent ones.
    if (!entry.gone || (shown && entry.listed)) continue;
    if (std::find(held.begin(), held.end(), dos_of(table, entry)) != held.end()) continue;
    give_up(table, i);
  }
}

void note_listing_complete(NameTables& tables, const std::string& dir, const std::vector<std::string_view>& names) {
  struct stat st;
  NameTable* table = table_of(tables, dir, st);
  if (table == nullptr) return;
  for (NameEntry& entry : table->entries) entry.listed = false;
  for (std::string_view name : names)
    if (const NameIndex::Slot* slot = table->by_dos.find(name)) table->entries[slot->second].listed = true;
  // Erasing before appending keeps each table in once, with the longest unlisted at the front.
  std::erase(tables.recent, table);
  tables.recent.push_back(table);
  if (tables.recent.size() > kDirectoriesShown) {
    NameTable* dropped = tables.recent.front();
    // It must leave `recent` first, or its listed names would still count as shown and be kept.
    tables.recent.erase(tables.recent.begin());
    give_back_reservations(tables, *dropped);
  }
  give_back_reservations(tables, *table);
}
