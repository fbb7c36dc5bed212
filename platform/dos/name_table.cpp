#include "platform/dos/name_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/dos/names.h"
#include "platform/dos/slices.h"

namespace {

std::string table_key(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// False when the entry is not there (or cannot be looked at).
bool read_birth(const HostCalls& calls, int dir_fd, NameEntry& entry, uint32_t reading) {
  if (!look_at_entry(calls, dir_fd, entry.host.c_str(), entry.facts, entry.birth_sec, entry.birth_nsec)) return false;
  entry.facts_reading = reading;
  return true;
}

bool own_form(const std::string& host, std::string& folded) {
  bool lossy = false;
  folded = fold_host_name(host, lossy);
  return !lossy && is_valid_dos_name(folded);
}

void index_table(NameTable& table) {
  std::sort(table.entries.begin(), table.entries.end(), [](const NameEntry& a, const NameEntry& b) {
    if (a.birth_sec != b.birth_sec) return a.birth_sec < b.birth_sec;
    if (a.birth_nsec != b.birth_nsec) return a.birth_nsec < b.birth_nsec;
    return a.host < b.host;
  });
  table.by_dos.clear();
  table.by_host.clear();
  table.by_dos.reserve(table.entries.size());
  table.by_host.reserve(table.entries.size());
  for (size_t i = 0; i < table.entries.size(); ++i) {
    table.by_dos[table.entries[i].dos] = i;
    table.by_host[table.entries[i].host] = i;
  }
}

// Gives the new entries their DOS names: a host name that comes back its
// reserved name, then every name that is its own valid 8.3 form (the exact
// upper-case spelling first, then byte order), then aliases with the lowest
// free tail, in host-name order. Reserved names are taken.
void name_new_entries(NameTable& table, std::vector<NameEntry>& fresh) {
  std::sort(fresh.begin(), fresh.end(), [](const NameEntry& a, const NameEntry& b) { return a.host < b.host; });
  if (!table.reserved.empty()) {
    std::unordered_map<std::string, size_t> fresh_index;
    for (size_t i = 0; i < fresh.size(); ++i) fresh_index[fresh[i].host] = i;
    for (auto it = table.reserved.begin(); it != table.reserved.end();) {
      auto back = fresh_index.find(it->second);
      if (back == fresh_index.end()) {
        ++it;
        continue;
      }
      fresh[back->second].dos = it->first;
      table.by_dos[it->first] = SIZE_MAX;
      it = table.reserved.erase(it);
    }
  }
  auto taken = [&](const std::string& name) { return table.by_dos.count(name) != 0 || table.reserved.count(name) != 0; };
  std::vector<std::pair<bool, size_t>> order;  // (not its exact upper case, index)
  std::vector<std::string> folded(fresh.size());
  std::vector<bool> own(fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    own[i] = own_form(fresh[i].host, folded[i]);
    if (own[i] && fresh[i].dos.empty()) order.push_back({folded[i] != fresh[i].host, i});
  }
  std::stable_sort(order.begin(), order.end());
  for (const auto& [not_exact, i] : order) {
    if (taken(folded[i])) continue;
    fresh[i].dos = folded[i];
    table.by_dos[folded[i]] = SIZE_MAX;
  }
  // Nothing is freed during this pass, so each basis goes on from its last tail.
  std::unordered_map<std::string, int> last_tail;
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (!fresh[i].dos.empty()) continue;
    std::string base, extension;
    alias_basis(folded[i], base, extension);
    int& tail = last_tail[base + "." + extension];
    for (++tail;; ++tail) {
      std::string alias = alias_with_tail(base, extension, tail);
      if (taken(alias)) continue;
      fresh[i].dos = alias;
      table.by_dos[alias] = SIZE_MAX;
      break;
    }
  }
}

// Brings a table up to date with the host names now in its directory, given
// in the order the directory gave them.
void merge_host_names(const HostCalls& calls, NameTable& table, const std::string& dir, std::vector<std::string> names) {
  // An entry keeps its DOS name while its host name is there, also when another
  // program replaced the file under that name (an editor saving through a rename).
  if (!table.entries.empty()) {
    std::unordered_set<std::string> present(names.begin(), names.end());
    std::vector<NameEntry> kept;
    for (NameEntry& entry : table.entries) {
      auto found = present.find(entry.host);
      if (found != present.end()) {
        kept.push_back(std::move(entry));
        present.erase(found);
      } else {
        table.reserved[entry.dos] = entry.host;
      }
    }
    table.entries = std::move(kept);
    std::erase_if(names, [&](const std::string& name) { return present.count(name) == 0; });
  }
  table.by_dos.clear();
  for (const NameEntry& entry : table.entries) table.by_dos[entry.dos] = 0;
  if (!names.empty()) {
    // Looked at in the directory's own order, which keeps the file system's reads together.
    int dir_fd = calls.openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    std::vector<NameEntry> fresh(names.size());
    in_slices(names.size(), [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        fresh[i].host = std::move(names[i]);
        if (dir_fd >= 0) read_birth(calls, dir_fd, fresh[i], table.readings);
      }
    });
    if (dir_fd >= 0) calls.close(dir_fd);
    name_new_entries(table, fresh);
    for (NameEntry& entry : fresh) table.entries.push_back(std::move(entry));
  }
  index_table(table);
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
std::string name_without_listing(const HostCalls& calls, NameTable& table, const std::string& dir,
                                 const std::string& host) {
  std::string folded;
  if (!own_form(host, folded) || table.by_dos.count(folded) != 0) return "";
  int dir_fd = calls.openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);  // as a listing, only a readable directory
  if (dir_fd < 0) return "";
  NameEntry entry;
  entry.host = host;
  entry.dos = folded;
  bool told = read_birth(calls, dir_fd, entry, 0);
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
  table.entries.push_back(std::move(entry));
  index_table(table);
  return folded;
}

// The table of directory `dir` when the directory was never read: it holds only
// the names found without a listing. Null when it was read or is no directory.
NameTable* unread_table(NameTables& tables, const std::string& dir) {
  struct stat st;
  if (tables.calls->fstatat(AT_FDCWD, dir.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  NameTable& table = tables.by_directory[table_key(st)];
  return table.mtime_sec < 0 ? &table : nullptr;
}

}  // namespace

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
  const HostCalls& calls = *tables.calls;
  struct stat st;
  if (calls.fstatat(AT_FDCWD, dir.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  NameTable& table = tables.by_directory[table_key(st)];
  if (!fresh && table.mtime_sec == st.st_mtim.tv_sec && table.mtime_nsec == st.st_mtim.tv_nsec) return &table;
  int dir_fd = calls.openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC, 0);
  DIR* handle = dir_fd >= 0 ? calls.fdopendir(dir_fd) : nullptr;
  if (handle == nullptr) {
    if (dir_fd >= 0) calls.close(dir_fd);
    return nullptr;
  }
  std::vector<std::string> names;
  while (struct dirent* d = calls.readdir(handle)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    names.emplace_back(d->d_name);
  }
  calls.closedir(handle);
  ++table.readings;
  merge_host_names(calls, table, dir, std::move(names));
  table.mtime_sec = st.st_mtim.tv_sec;
  table.mtime_nsec = st.st_mtim.tv_nsec;
  return &table;
}

const NameEntry* find_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name) {
  if (NameTable* unread = unread_table(tables, dir)) {
    auto found = unread->by_dos.find(dos_name);
    if (found != unread->by_dos.end()) return &unread->entries[found->second];
  }
  for (bool fresh : {false, true}) {
    NameTable* table = directory_names(tables, dir, fresh);
    if (table == nullptr) return nullptr;
    auto found = table->by_dos.find(dos_name);
    if (found != table->by_dos.end()) return &table->entries[found->second];
  }
  return nullptr;
}

std::string dos_name_of(NameTables& tables, const std::string& dir, const std::string& host) {
  if (NameTable* unread = unread_table(tables, dir)) {
    auto found = unread->by_host.find(host);
    if (found != unread->by_host.end()) return unread->entries[found->second].dos;
    std::string name = name_without_listing(*tables.calls, *unread, dir, host);
    if (!name.empty()) return name;
  }
  for (bool fresh : {false, true}) {
    NameTable* table = directory_names(tables, dir, fresh);
    if (table == nullptr) return "";
    auto found = table->by_host.find(host);
    if (found != table->by_host.end()) return table->entries[found->second].dos;
  }
  return "";
}

std::string dos_name_of_typed_host_name(NameTables& tables, const std::string& dir, const std::string& typed) {
  NameTable* table = directory_names(tables, dir, false);
  if (table == nullptr) return "";
  const NameEntry* match = nullptr;
  for (const NameEntry& entry : table->entries) {
    bool lossy = false;
    if (entry.host == "." || entry.host == ".." || fold_host_name(entry.host, lossy) != typed || lossy) continue;
    if (match != nullptr) return "";  // two host names fold to the typed one: it names neither
    match = &entry;
  }
  return match != nullptr ? match->dos : "";
}

void release_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name) {
  struct stat st;
  if (tables.calls->fstatat(AT_FDCWD, dir.c_str(), &st, 0) != 0) return;
  auto table = tables.by_directory.find(table_key(st));
  if (table != tables.by_directory.end()) table->second.reserved.erase(dos_name);
}

void reserve_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name,
                      const std::string& host_name) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return;
  auto table = tables.by_directory.find(table_key(st));
  if (table != tables.by_directory.end() && table->second.by_dos.count(dos_name) == 0)
    table->second.reserved[dos_name] = host_name;
}
