// Find first / find next (4Eh, 4Fh) and the transfer area they fill (1Ah).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "platform/dos/slices.h"
#include "platform/dos/stamps.h"

namespace {

constexpr uint8_t kSearchable = kAttrHidden | kAttrSystem | kAttrDirectory;

void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

void fill_result(uint8_t* area, const FindState& find, const FoundName& found) {
  std::memset(area, 0, 0x2F);
  std::memcpy(area + 1, find.pattern.field, 11);
  area[kFindAttribute] = found.attributes;
  uint16_t date = 0, time = 0;
  dos_stamp(found.mtime_sec, date, time);
  put16(area + kFindTime, time);
  put16(area + kFindDate, date);
  put32(area + kFindSize, static_cast<uint32_t>(found.size));
  put32(area + kFindSizeHigh, static_cast<uint32_t>(found.size >> 32));
  std::memcpy(area + kFindName, found.dos, std::min<size_t>(12, std::strlen(found.dos)));
}

struct stat stat_of(const HostFacts& facts) {
  struct stat st = {};
  st.st_mode = facts.mode;
  st.st_size = static_cast<off_t>(facts.size);
  st.st_mtim.tv_sec = facts.mtime_sec;
  st.st_mtim.tv_nsec = facts.mtime_nsec;
  st.st_dev = facts.device;
  return st;
}

// What the find result shows of an entry of these facts.
void show(FoundName& found, const struct stat& st) {
  found.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  found.mtime_sec = st.st_mtim.tv_sec;
}

// A candidate while the search begins: the number of its entry in the
// directory's table, or one of these.
constexpr uint32_t kDots = UINT32_MAX;       // "." or ".."
constexpr uint32_t kPathsOwn = UINT32_MAX - 1;  // the one entry a name without wildcards found

// Where the candidates' host names are.
struct Candidates {
  std::vector<uint32_t> entries;
  const NameTable* table = nullptr;
  std::string_view paths_own;  ///< the host name of kPathsOwn
};

// "." or "..": looked at by path, as the directory of the DOS path it stands for.
void look_at_dots(const DosHost& host, const FindState& find, FoundName& found) {
  const std::string& path = std::strcmp(found.dos, ".") == 0 ? find.host_dir : find.parent_dir;
  struct stat st;
  if (stat_on_drive(host, find.drive, path, st)) {
    show(found, st);
    found.attributes = read_attributes(host.calls, path, st, false);
  } else if (host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found.mtime_sec = st.st_mtim.tv_sec;
    found.attributes = kAttrSystem;
  } else if (errno == ENOENT) {
    found.gone = true;
  } else {
    found.attributes = kAttrSystem;
  }
}

// An entry of the searched directory: one statx relative to the directory (none
// when the listing's own look is at hand), the stored attributes where the entry
// can keep them, and a link followed by path while it stays on the drive.
void look_at_entry_of(const DosHost& host, const FindState& find, EntryAttributeReader& reader,
                      const Candidates& candidates, uint32_t entry, FoundName& found) {
  const NameTable* table = candidates.table;
  const std::string name(entry == kPathsOwn ? candidates.paths_own : host_of(*table, table->entries[entry]));
  bool dot_name = name[0] == '.';
  uint8_t special = kAttrSystem | (dot_name ? kAttrHidden : 0);
  HostFacts facts;
  // Looked at by the listing's own reading?
  bool looked = entry != kPathsOwn && entry < table->facts.size() && table->facts[entry].mode != 0;
  if (looked) {
    facts = table->facts[entry];
  } else {
    int64_t birth_sec = 0;
    uint32_t birth_nsec = 0;
    std::string where = reader.dir_fd >= 0 ? name : host_join(find.host_dir, name);
    looked = look_at_entry(host.calls, reader.dir_fd >= 0 ? reader.dir_fd : AT_FDCWD, where.c_str(), facts, birth_sec,
                           birth_nsec);
  }
  if (!looked) {
    if (errno == ENOENT) {
      found.gone = true;  // gone since the directory was read
      return;
    }
    // Its details cannot be read (its directory may be read but not
    // searched): it is listed all the same, as a system file of 0 bytes.
    found.attributes = special;
    return;
  }
  if (!S_ISLNK(facts.mode)) {
    show(found, stat_of(facts));
    found.attributes = read_entry_attributes(reader, name, stat_of(facts), dot_name);
    return;
  }
  std::string path = host_join(find.host_dir, name);
  struct stat target;
  if (follow_link_on_drive(host, find.drive, path, target)) {
    show(found, target);
    found.attributes = read_attributes(host.calls, path, target, dot_name);
  } else {
    found.mtime_sec = facts.mtime_sec;
    found.attributes = special;  // a dangling link, a loop or a way off the drive
  }
}

// Looks at every candidate while the searched directory is held open.
void look_at_candidates(DosHost& host, FindState& find, const Candidates& candidates) {
  int dir_fd = open_host_directory(host, find.host_dir, O_PATH);
  in_slices(find.names.size(), [&](size_t begin, size_t end) {
    EntryAttributeReader reader;
    reader.calls = &host.calls;
    reader.dir = find.host_dir;
    reader.dir_fd = dir_fd;
    for (size_t i = begin; i < end; ++i) {
      uint32_t entry = candidates.entries[i];
      if (entry == kDots) look_at_dots(host, find, find.names[i]);
      else look_at_entry_of(host, find, reader, candidates, entry, find.names[i]);
    }
  });
  if (dir_fd >= 0) host.calls.close(dir_fd);
}

// The next candidate that the mask lets through, into the transfer area.
bool next_match(DosServices& dos) {
  FindState& find = dos.host->find;
  while (find.active && find.next < find.names.size()) {
    const FoundName& candidate = find.names[find.next++];
    if (candidate.gone || (candidate.attributes & kSearchable & ~find.mask) != 0) continue;
    fill_result(dos.transfer_area, find, candidate);
    return true;
  }
  if (find.active && find.listing) {
    std::vector<std::string_view> listed;
    for (const FoundName& found : find.names)
      if (std::strcmp(found.dos, ".") != 0 && std::strcmp(found.dos, "..") != 0) listed.push_back(found.dos);
    note_listing_complete(dos.host->names, find.host_dir, listed);
  }
  find.active = false;
  std::vector<FoundName>().swap(find.names);  // the search is over: its candidates take no memory
  return false;
}

}  // namespace

void dos_set_transfer_area(DosServices& dos, uint8_t* area) { dos.transfer_area = area; }

bool dos_find_first(DosServices& dos, const char* pattern, uint16_t mask) {
  if (dos_enter(dos, DosCall::find_first)) return false;
  DosHost& host = *dos.host;
  FindState& find = host.find;
  find = FindState{};
  if (std::strpbrk(pattern, "*?") != nullptr) {
    end_run(host.names);  // a listing looks at its way afresh too
    dos_show_before_listing(dos);
  }
  DosPath path;
  if (dos.transfer_area == nullptr || !resolve_dos_path(host, pattern, path, LastName::pattern) || path.last_typed.empty() ||
      path.names.empty() || !make_pattern(path.names.back(), find.pattern))
    return false;
  find.drive = path.drive;
  find.host_dir = path.host_dir;
  find.mask = mask;
  // Only the names the pattern matches are looked at.
  Candidates candidates;
  auto add = [&](uint32_t entry, std::string_view dos_name) {
    if (!pattern_matches(find.pattern, dos_name)) return;
    candidates.entries.push_back(entry);
    find.names.emplace_back();
    std::memcpy(find.names.back().dos, dos_name.data(), std::min<size_t>(12, dos_name.size()));
  };
  if (path.names.size() > 1) {
    std::vector<std::string> parent(path.names.begin(), path.names.end() - 2);
    if (!host_directory(host, path.drive, parent, find.parent_dir)) return false;
    add(kDots, ".");
    add(kDots, "..");
  }
  if (find.pattern.wild) {
    host.created_name = CreatedName{};  // a listing: every name is the listed entry's again
    find.listing = std::all_of(std::begin(find.pattern.field), std::end(find.pattern.field), [](char c) { return c == '?'; });
    NameTable* table = directory_names(host.names, path.host_dir, true);
    if (table == nullptr) return false;
    candidates.table = table;
    candidates.entries.reserve(table->entries.size() + 2);
    find.names.reserve(table->entries.size() + 2);
    for (uint32_t i = 0; i < table->entries.size(); ++i) {
      const NameEntry& entry = table->entries[i];
      if (!entry.gone && entry.host_at != kNoName) add(i, dos_of(*table, entry));
    }
    look_at_candidates(host, find, candidates);
    std::vector<HostFacts>().swap(table->facts);  // taken: the next listing reads the directory again
  } else {
    apply_created_name(host, path);
    EntryNames entry = path.found ? EntryNames{} : find_dos_name(host.names, path.host_dir, path.names.back());
    if (path.found) {
      candidates.paths_own = path.host_name;
      add(kPathsOwn, path.names.back());
    } else if (!entry.host.empty()) {
      candidates.paths_own = entry.host;
      add(kPathsOwn, entry.dos);
    }
    look_at_candidates(host, find, candidates);
  }
  find.active = true;
  return next_match(dos);
}

bool dos_find_next(DosServices& dos) {
  if (dos_enter(dos, DosCall::find_next)) return false;
  return dos.transfer_area != nullptr && next_match(dos);
}
