// The layer's own changes to a directory, made in its table in place.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/name_table.h"

namespace {

// The listed table of the directory held open as `dir_fd`; `st` gets the
// directory's stat, taken after the change through the descriptor it was made
// in, so that neither a path walk nor a rename meanwhile comes between them.
NameTable* listed_table(NameTables& tables, int dir_fd, struct stat& st) {
  if (!tables.keep_own_changes) return nullptr;
  NameTable* table = table_of(tables, dir_fd, st);
  return table != nullptr && table->mtime_sec >= 0 ? table : nullptr;
}

// The table of host directory `dir` whose names a create keeps or gives free:
// the one this run found current, else as table_of finds it.
NameTable* names_table(NameTables& tables, const std::string& dir) {
  if (NameTable* trusted = trusted_table(tables, dir)) return trusted;
  struct stat st;
  return table_of(tables, dir, st);
}

void take_modification_time(NameTable& table, const struct stat& st) {
  table.mtime_sec = st.st_mtim.tv_sec;
  table.mtime_nsec = st.st_mtim.tv_nsec;
}

// Marks entry `name` of the listed table of the directory held open as
// `dir_fd` gone, `birth_sec` and `birth_nsec` getting its creation time; left
// as they are when the table has no such entry (it is read again).
void take_entry_away(NameTables& tables, int dir_fd, const std::string& name, int64_t& birth_sec, uint32_t& birth_nsec) {
  struct stat st;
  NameTable* table = listed_table(tables, dir_fd, st);
  if (table == nullptr) return;
  const NameIndex::Slot* slot = table->by_host.find(name);
  if (slot == nullptr || table->entries[slot->second].gone) return;  // not the table's: read it again
  NameEntry& entry = table->entries[slot->second];
  entry.gone = true;
  birth_sec = entry.birth_sec;
  birth_nsec = entry.birth_nsec;
  give_back_reservations(tables, *table, slot->second);
  take_modification_time(*table, st);
}

}  // namespace

void note_entry_made(NameTables& tables, int dir_fd, const std::string& name, int64_t birth_sec, uint32_t birth_nsec) {
  struct stat st;
  NameTable* table = listed_table(tables, dir_fd, st);
  if (table == nullptr) return;
  const NameIndex::Slot* slot = table->by_host.find(name);
  if (slot == nullptr || table->entries[slot->second].gone) {
    HostFacts facts;
    // Gone already: another program is at work here, and the next look-up reads the directory.
    if (birth_sec < 0 && !look_at_entry(*tables.calls, dir_fd, name.c_str(), facts, birth_sec, birth_nsec)) return;
    uint32_t i = slot != nullptr ? slot->second : static_cast<uint32_t>(table->entries.size());
    if (slot == nullptr) {
      table->entries.push_back(NameEntry{keep_name(table->arena, name)});
      index_insert(table->by_host, i);
    }
    NameEntry& entry = table->entries[i];
    entry.gone = false;  // a host name that comes back gets its reserved name back
    entry.birth_sec = birth_sec;
    entry.birth_nsec = birth_nsec;
    if (entry.dos_at == kNoName) name_new_entries(*table, {i});
  }
  take_modification_time(*table, st);
}

void note_entry_removed(NameTables& tables, int dir_fd, const std::string& name) {
  int64_t birth_sec = 0;
  uint32_t birth_nsec = 0;
  take_entry_away(tables, dir_fd, name, birth_sec, birth_nsec);
}

void note_entry_renamed(NameTables& tables, int from_dir_fd, const std::string& from_name, int to_dir_fd,
                        const std::string& to_name) {
  // The same file under its new name: the creation time the table had for it.
  int64_t birth_sec = -1;
  uint32_t birth_nsec = 0;
  take_entry_away(tables, from_dir_fd, from_name, birth_sec, birth_nsec);
  note_entry_made(tables, to_dir_fd, to_name, birth_sec, birth_nsec);
}

void note_directory_changed(NameTables& tables, int dir_fd) {
  struct stat st;
  if (NameTable* table = listed_table(tables, dir_fd, st)) take_modification_time(*table, st);
}

void release_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name) {
  NameTable* table = names_table(tables, dir);
  const NameIndex::Slot* slot = table != nullptr ? table->by_dos.find(dos_name) : nullptr;
  if (slot != nullptr && table->entries[slot->second].gone) give_up(*table, slot->second);
}

void reserve_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name,
                      const std::string& host_name) {
  NameTable* table = names_table(tables, dir);
  if (table == nullptr) return;
  if (const NameIndex::Slot* shown = table->by_dos.find(dos_name)) {
    const NameEntry& entry = table->entries[shown->second];
    if (!entry.gone || host_of(*table, entry) == host_name) return;
    give_up(*table, shown->second);  // reserved for a host name gone before: the create takes it
  }
  const NameIndex::Slot* slot = table->by_host.find(host_name);
  uint32_t i = slot != nullptr ? slot->second : static_cast<uint32_t>(table->entries.size());
  if (slot == nullptr) {
    table->entries.push_back(NameEntry{keep_name(table->arena, host_name)});
    table->entries[i].gone = true;
    index_insert(table->by_host, i);
  } else if (!table->entries[i].gone) {
    return;
  } else {
    index_erase(table->by_dos, i);  // the host name comes back under the name asked for
  }
  table->entries[i].dos_at = keep_name(table->arena, dos_name);
  index_insert(table->by_dos, i);
}
