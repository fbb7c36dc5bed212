#include "platform/dos/name_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/beneath.h"
#include "platform/dos/names.h"
#include "platform/dos/slices.h"

namespace {

// Opens directory `dir` to read its names: reached beneath its drive's root
// when the tables belong to a machine, so that a link another program swaps
// into the path meanwhile cannot lead the reading off the drive.
int open_names_directory(NameTables& tables, const std::string& dir, int flags) {
  if (tables.host != nullptr) return open_host_directory(*tables.host, dir, flags);
  return tables.calls->openat(AT_FDCWD, dir.c_str(), flags | O_DIRECTORY | O_CLOEXEC, 0);
}

std::string table_key(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool own_form(const std::string& host, std::string& folded) {
  bool lossy = false;
  folded = fold_host_name(host, lossy);
  return !lossy && is_valid_dos_name(folded);
}

bool current(const NameTable& table, const struct stat& st) {
  return table.mtime_sec == st.st_mtim.tv_sec && table.mtime_nsec == st.st_mtim.tv_nsec;
}

const NameEntry* present(const NameTable& table, const NameIndex& index, std::string_view name) {
  const NameIndex::Slot* slot = index.find(name);
  return slot != nullptr && !table.entries[slot->second].gone ? &table.entries[slot->second] : nullptr;
}

EntryNames names_of(const NameTable& table, const NameEntry& entry) {
  return EntryNames{host_of(table, entry), dos_of(table, entry)};
}

// Puts `items` in the order `order` gives: items[i] becomes the old items[order[i]].
template <typename T>
void put_in_order(std::vector<T>& items, const std::vector<uint32_t>& order) {
  std::vector<bool> placed(order.size(), false);
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    T first = items[start];
    uint32_t at = start;
    for (uint32_t from = order[at]; from != start; at = from, from = order[at]) {
      items[at] = items[from];
      placed[at] = true;
    }
    items[at] = first;
    placed[at] = true;
  }
}

// Keeps the names in use in a new arena once the old one holds more that is
// given up than in use.
void compact_arena(NameTable& table) {
  size_t in_use = 0;
  for (const NameEntry& entry : table.entries) in_use += host_of(table, entry).size() + dos_of(table, entry).size() + 2;
  if (in_use * 2 >= table.arena.held) return;
  NameArena arena;
  for (NameEntry& entry : table.entries) {
    entry.host_at = keep_name(arena, host_of(table, entry));
    if (entry.dos_at != kNoName) entry.dos_at = keep_name(arena, dos_of(table, entry));
  }
  table.arena = std::move(arena);
}

// Brings a table up to date with the names now in its directory: an entry
// keeps its DOS name while its host name is there (also when another program
// replaced the file under that name, as an editor saving through a rename
// does); one whose host name is gone keeps it reserved while a listing can
// name it; a newcomer is looked at (its creation time orders it) and named.
// False when the directory cannot be read.
bool read_directory(NameTables& tables, NameTable& table, const std::string& dir) {
  const HostCalls& calls = *tables.calls;
  int dir_fd = open_names_directory(tables, dir, O_RDONLY | O_NONBLOCK);
  DIR* handle = dir_fd >= 0 ? calls.fdopendir(dir_fd) : nullptr;
  if (handle == nullptr) {
    if (dir_fd >= 0) calls.close(dir_fd);
    return false;
  }
  ++table.readings;
  uint32_t known = static_cast<uint32_t>(table.entries.size());
  std::vector<bool> seen(known, false);
  std::vector<uint32_t> looked;  // newcomers and host names that came back
  std::vector<NamePlace> newcomers;
  while (struct dirent* d = calls.readdir(handle)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (const NameIndex::Slot* slot = table.by_host.find(d->d_name)) {
      uint32_t i = slot->second;
      if (seen[i]) continue;  // a name the reading gave twice
      seen[i] = true;
      if (table.entries[i].gone) looked.push_back(i);
      table.entries[i].gone = false;
      continue;
    }
    newcomers.push_back(keep_name(table.arena, d->d_name));
  }
  table.entries.reserve(table.entries.size() + newcomers.size());  // no more than the entries take
  for (NamePlace name : newcomers) {
    if (table.by_host.find(name_at(table.arena, name)) != nullptr) continue;  // a newcomer the reading gave twice
    uint32_t i = static_cast<uint32_t>(table.entries.size());
    table.entries.push_back(NameEntry{name});
    index_insert(table.by_host, i);
    looked.push_back(i);
  }
  std::vector<NamePlace>().swap(newcomers);
  for (uint32_t i = 0; i < known; ++i)
    if (!seen[i] && table.entries[i].host_at != kNoName) table.entries[i].gone = true;
  give_back_reservations(tables, table);
  // Looked at in the directory's own order, which keeps the file system's reads together.
  table.facts.assign(table.entries.size(), HostFacts{});
  in_slices(looked.size(), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      NameEntry& entry = table.entries[looked[k]];
      if (!look_at_entry(calls, dir_fd, host_of(table, entry).data(), table.facts[looked[k]], entry.birth_sec,
                         entry.birth_nsec))
        table.facts[looked[k]] = HostFacts{};
    }
  });
  calls.closedir(handle);
  // Creation order, ties by host name; the entries given up last, and left out.
  std::vector<uint32_t> order(table.entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const NameEntry& x = table.entries[a];
    const NameEntry& y = table.entries[b];
    if ((x.host_at == kNoName) != (y.host_at == kNoName)) return y.host_at == kNoName;
    if (x.birth_sec != y.birth_sec) return x.birth_sec < y.birth_sec;
    if (x.birth_nsec != y.birth_nsec) return x.birth_nsec < y.birth_nsec;
    return host_of(table, x) < host_of(table, y);
  });
  put_in_order(table.entries, order);
  put_in_order(table.facts, order);
  size_t kept = table.entries.size();
  while (kept > 0 && table.entries[kept - 1].host_at == kNoName) --kept;
  table.entries.resize(kept);
  table.facts.resize(kept);
  compact_arena(table);
  index_rebuild(table.by_host);
  index_rebuild(table.by_dos);
  std::vector<uint32_t> fresh;
  for (uint32_t i = 0; i < table.entries.size(); ++i)
    if (table.entries[i].dos_at == kNoName) fresh.push_back(i);
  name_new_entries(table, std::move(fresh));
  return true;
}

// Every host name that folds to `folded` without loss: at most two spellings a
// character (its capital and its small letter), so at most 2^11 for an 8.3 name.
std::vector<std::string> case_variants(const std::string& folded) {
  std::vector<std::string> variants{""};
  for (char c : folded) {
    std::vector<std::string> longer;
    for (const std::string& option : spellings_folding_to(static_cast<uint8_t>(c)))
      for (const std::string& start : variants) longer.push_back(start + option);
    variants = std::move(longer);
  }
  return variants;
}

// The name that the first reading of directory `dir` would give host entry
// `host`, found without listing the directory: a host name that is its own
// valid 8.3 form keeps it unless another entry that folds to the same form
// comes before it (the exact upper-case spelling, then byte order). Only such
// spellings are looked up. The name is fixed in the table as a reading would
// fix it. Empty when this cannot tell: an alias, whose tail depends on every
// name; a name taken already; an entry of such a spelling (on a file system
// that ignores case the look-up finds the entry itself, so it never tells).
std::string name_without_listing(NameTables& tables, NameTable& table, const std::string& dir,
                                 const std::string& host) {
  const HostCalls& calls = *tables.calls;
  std::string folded;
  if (!own_form(host, folded) || table.by_dos.find(folded) != nullptr) return "";
  int dir_fd = open_names_directory(tables, dir, O_RDONLY);  // as a listing, only a readable directory
  if (dir_fd < 0) return "";
  NameEntry entry;
  HostFacts facts;
  bool told = look_at_entry(calls, dir_fd, host.c_str(), facts, entry.birth_sec, entry.birth_nsec);
  if (told && host != folded) {
    for (const std::string& variant : case_variants(folded)) {
      if (variant == host || (variant != folded && variant > host)) continue;
      struct stat st;
      if (calls.fstatat(dir_fd, variant.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        told = false;
        break;
      }
    }
  }
  calls.close(dir_fd);
  if (!told) return "";
  entry.host_at = keep_name(table.arena, host);
  entry.dos_at = keep_name(table.arena, folded);
  uint32_t i = static_cast<uint32_t>(table.entries.size());
  table.entries.push_back(entry);
  index_insert(table.by_host, i);
  index_insert(table.by_dos, i);
  return folded;
}

// The table of `dir` brought up to date (see directory_names), from its stat `st`.
NameTable* up_to_date(NameTables& tables, NameTable& table, const std::string& dir, const struct stat& st,
                      bool fresh) {
  if (fresh || !current(table, st)) {
    if (!read_directory(tables, table, dir)) return nullptr;
    table.mtime_sec = st.st_mtim.tv_sec;
    table.mtime_nsec = st.st_mtim.tv_nsec;
  }
  trust_table(tables, dir, table);
  return &table;
}

}  // namespace

NameTable* table_of(NameTables& tables, const std::string& dir, struct stat& st) {
  if (tables.calls->fstatat(AT_FDCWD, dir.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return &tables.by_directory[table_key(st)];
}

NameTable* table_of(NameTables& tables, int dir_fd, struct stat& st) {
  if (tables.calls->fstat(dir_fd, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return &tables.by_directory[table_key(st)];
}

void name_new_entries(NameTable& table, std::vector<uint32_t> fresh) {
  auto give = [&](uint32_t i, const std::string& name) {
    table.entries[i].dos_at = keep_name(table.arena, name);
    index_insert(table.by_dos, i);
  };
  std::sort(fresh.begin(), fresh.end(), [&](uint32_t a, uint32_t b) {
    return host_of(table, table.entries[a]) < host_of(table, table.entries[b]);
  });
  struct OwnForm {
    bool not_exact;  // not the exact upper-case spelling
    uint32_t entry;
    std::string folded;
  };
  std::vector<OwnForm> own;
  for (uint32_t i : fresh) {
    std::string folded;
    NameText host = host_of(table, table.entries[i]);
    if (own_form(host, folded)) own.push_back({folded != host, i, folded});
  }
  std::stable_sort(own.begin(), own.end(), [](const OwnForm& a, const OwnForm& b) { return a.not_exact < b.not_exact; });
  for (const OwnForm& form : own)
    if (table.by_dos.find(form.folded) == nullptr) give(form.entry, form.folded);
  // Nothing is freed during this pass, so each basis goes on from its last tail.
  std::unordered_map<std::string, int> last_tail;
  for (uint32_t i : fresh) {
    if (table.entries[i].dos_at != kNoName) continue;
    bool lossy = false;
    std::string base, extension;
    alias_basis(fold_host_name(host_of(table, table.entries[i]), lossy), base, extension);
    int& tail = last_tail[base + "." + extension];
    for (++tail;; ++tail) {
      std::string alias = alias_with_tail(base, extension, tail);
      if (table.by_dos.find(alias) != nullptr) continue;
      give(i, alias);
      break;
    }
  }
}

bool look_at_entry(const HostCalls& calls, int dir_fd, const char* name, HostFacts& facts, int64_t& birth_sec,
                   uint32_t& birth_nsec) {
  struct statx sx;
  if (calls.statx(dir_fd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  facts.mode = sx.stx_mode;
  facts.size = sx.stx_size;
  facts.mtime_sec = sx.stx_mtime.tv_sec;
  facts.mtime_nsec = sx.stx_mtime.tv_nsec;
  facts.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  birth_sec = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime.tv_sec : 0;
  birth_nsec = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime.tv_nsec : 0;
  return true;
}

NameTable* directory_names(NameTables& tables, const std::string& dir, bool fresh) {
  if (NameTable* trusted = fresh ? nullptr : trusted_table(tables, dir)) return trusted;
  struct stat st;
  NameTable* table = table_of(tables, dir, st);
  return table != nullptr ? up_to_date(tables, *table, dir, st, fresh) : nullptr;
}

EntryNames find_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name) {
  NameTable* table = trusted_table(tables, dir);
  if (table == nullptr) {
    struct stat st;
    table = table_of(tables, dir, st);
    if (table == nullptr) return {};
    if (table->mtime_sec < 0) {
      if (const NameEntry* unread = present(*table, table->by_dos, dos_name)) return names_of(*table, *unread);
    }
    table = up_to_date(tables, *table, dir, st, false);
  }
  const NameEntry* entry = table != nullptr ? present(*table, table->by_dos, dos_name) : nullptr;
  return entry != nullptr ? names_of(*table, *entry) : EntryNames{};
}

std::string dos_name_of(NameTables& tables, const std::string& dir, const std::string& host) {
  NameTable* table = trusted_table(tables, dir);
  if (table == nullptr) {
    struct stat st;
    table = table_of(tables, dir, st);
    if (table == nullptr) return "";
    if (table->mtime_sec < 0) {
      if (const NameEntry* unread = present(*table, table->by_host, host)) return dos_of(*table, *unread);
      std::string name = name_without_listing(tables, *table, dir, host);
      if (!name.empty()) return name;
    }
    table = up_to_date(tables, *table, dir, st, false);
  }
  const NameEntry* entry = table != nullptr ? present(*table, table->by_host, host) : nullptr;
  return entry != nullptr ? std::string(dos_of(*table, *entry)) : "";
}

std::string dos_name_of_typed_host_name(NameTables& tables, const std::string& dir, const std::string& typed) {
  NameTable* table = directory_names(tables, dir, false);
  if (table == nullptr) return "";
  const NameEntry* match = nullptr;
  for (const NameEntry& entry : table->entries) {
    bool lossy = false;
    if (entry.gone || entry.host_at == kNoName || fold_host_name(host_of(*table, entry), lossy) != typed || lossy)
      continue;
    if (match != nullptr) return "";  // two host names fold to the typed one: it names neither
    match = &entry;
  }
  return match != nullptr ? std::string(dos_of(*table, *match)) : "";
}
