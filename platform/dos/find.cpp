// Find first / find next (4Eh, 4Fh) and the transfer area they fill (1Ah).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/attributes.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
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

void fill_result(uint8_t* area, const FindState& find, const std::string& name, uint8_t attributes,
                 const struct stat& st) {
  std::memset(area, 0, 0x2F);
  std::memcpy(area + 1, find.pattern.field, 11);
  area[kFindAttribute] = attributes;
  uint16_t date = 0, time = 0;
  dos_stamp(st.st_mtim.tv_sec, date, time);
  put16(area + kFindTime, time);
  put16(area + kFindDate, date);
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  put32(area + kFindSize, static_cast<uint32_t>(size));
  put32(area + kFindSizeHigh, static_cast<uint32_t>(size >> 32));
  std::memcpy(area + kFindName, name.data(), std::min<size_t>(12, name.size()));
}

// The next candidate that matches the pattern and the mask, into the transfer area.
bool next_match(DosServices& dos) {
  FindState& find = dos.host->find;
  while (find.active && find.next < find.names.size()) {
    const FoundName& candidate = find.names[find.next++];
    if (!pattern_matches(find.pattern, candidate.dos)) continue;
    std::string path = candidate.host.empty() ? (candidate.dos == "." ? find.host_dir : find.parent_dir)
                                              : host_join(find.host_dir, candidate.host);
    struct stat st;
    bool dot_name = !candidate.host.empty() && candidate.host[0] == '.';
    uint8_t attributes = 0;
    if (stat_on_drive(*dos.host, find.drive, path, st)) {
      attributes = read_attributes(path, st, dot_name);
    } else if (lstat(path.c_str(), &st) == 0) {
      attributes = kAttrSystem | (dot_name ? kAttrHidden : 0);  // a dangling link, a loop or a way off the drive
      st.st_mode = S_IFLNK;
    } else if (errno == ENOENT) {
      continue;  // gone since the directory was read
    } else {
      // Its details cannot be read (its directory may be read but not
      // searched): it is listed all the same, as a system file of 0 bytes.
      attributes = kAttrSystem | (dot_name ? kAttrHidden : 0);
      st = {};
    }
    if ((attributes & kSearchable & ~find.mask) != 0) continue;
    fill_result(dos.transfer_area, find, candidate.dos, attributes, st);
    return true;
  }
  find.active = false;
  return false;
}

}  // namespace

void dos_set_transfer_area(DosServices& dos, uint8_t* area) { dos.transfer_area = area; }

bool dos_find_first(DosServices& dos, const char* pattern, uint16_t mask) {
  if (dos_enter(dos, DosCall::find_first)) return false;
  DosHost& host = *dos.host;
  FindState& find = host.find;
  find = FindState{};
  DosPath path;
  if (dos.transfer_area == nullptr || !resolve_dos_path(host, pattern, path, LastName::pattern) || path.last_typed.empty() ||
      path.names.empty() || !make_pattern(path.names.back(), find.pattern))
    return false;
  find.drive = path.drive;
  find.host_dir = path.host_dir;
  find.mask = mask;
  if (path.names.size() > 1) {
    std::vector<std::string> parent(path.names.begin(), path.names.end() - 2);
    if (!host_directory(host, path.drive, parent, find.parent_dir)) return false;
    find.names.push_back({"", "."});
    find.names.push_back({"", ".."});
  }
  if (find.pattern.wild) {
    host.created_name = CreatedName{};  // a listing: every name is the listed entry's again
    NameTable* table = directory_names(host.names, path.host_dir, true);
    if (table == nullptr) return false;
    for (const NameEntry& entry : table->entries) find.names.push_back({entry.host, entry.dos});
  } else {
    apply_created_name(host, path);
    const NameEntry* entry = path.found ? nullptr : find_dos_name(host.names, path.host_dir, path.names.back());
    if (path.found) find.names.push_back({path.host_name, path.names.back()});
    if (entry != nullptr) find.names.push_back({entry->host, entry->dos});
  }
  find.active = true;
  return next_match(dos);
}

bool dos_find_next(DosServices& dos) {
  if (dos_enter(dos, DosCall::find_next)) return false;
  return dos.transfer_area != nullptr && next_match(dos);
}
