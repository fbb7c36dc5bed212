#include "platform/dos/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/beneath.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
// Modification time and size of a file when its archive bit was last cleared:
// a file changed since shows the archive bit again, whoever changed it.
constexpr const char* kArchiveRecord = "user.brimstave.archived";

constexpr uint8_t kStoredBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

bool read_xattr(const HostCalls& calls, const std::string& path, const char* name, std::string& value) {
  char buffer[256];
  ssize_t n = calls.getxattr(path.c_str(), name, buffer, sizeof buffer);
  if (n < 0) return false;
  value.assign(buffer, static_cast<size_t>(n));
  return true;
}

uint32_t read_le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The offset of the attribute field of a versioned value, or 0 when there is none.
// Layout (NDR): the hex string with its NUL, aligned to 2; the version (16 bits);
// the union's switch (16 bits), aligned to 4; version 1 starts with the attribute,
// versions 2 to 5 with a flags word before it.
size_t versioned_field(const std::string& value) {
  size_t nul = value.find('\0');
  if (nul == std::string::npos) return 0;
  size_t at = (nul + 2) & ~size_t{1};
  if (at + 4 > value.size()) return 0;
  uint32_t version = static_cast<uint8_t>(value[at]) | static_cast<uint8_t>(value[at + 1]) << 8;
  at = (at + 4 + 3) & ~size_t{3};
  if (version >= 2 && version <= 5) at += 4;
  else if (version != 1) return 0;
  return at + 4 <= value.size() ? at : 0;
}

std::string archive_record(const struct timespec& mtime, int64_t size) {
  return std::to_string(mtime.tv_sec) + "." + std::to_string(mtime.tv_nsec) + ":" + std::to_string(size);
}
std::string archive_record(const struct stat& st) { return archive_record(st.st_mtim, st.st_size); }

bool owner_may_write(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// Linux refuses user extended attributes on a file its owner may not write:
// the owner's write permission is lent for the moment of the change.
bool change_xattr(DosHost& host, const std::string& path, const char* name, const std::string* value) {
  auto apply = [&] {
    return value != nullptr ? host_setxattr(host, path.c_str(), name, value->data(), value->size(), 0) == 0
                            : host_removexattr(host, path.c_str(), name) == 0 || errno == ENODATA;
  };
  if (apply()) return true;
  if (errno != EACCES && errno != EPERM) return false;
  struct stat st;
  if (host.calls.fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0 || owner_may_write(st)) return false;
  if (host_fchmodat(host, AT_FDCWD, path.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) return false;
  bool done = apply();
  int saved = errno;
  // The lent permission must not outlast the change: a refused take-back is
  // tried once more, and one that still fails makes the change a failure.
  bool taken_back = host_fchmodat(host, AT_FDCWD, path.c_str(), st.st_mode & 07777, 0) == 0 ||
                    host_fchmodat(host, AT_FDCWD, path.c_str(), st.st_mode & 07777, 0) == 0;
  errno = saved;
  return done && taken_back;
}

// The DOS attributes of an entry whose stat (links followed) is `st`, with
// `read(name, value)` finding its stored values (false when none is stored).
// Only files and directories can keep user attributes: other entries are not asked.
template <typename Read>
uint8_t attributes_from(const struct stat& st, bool dot_name, Read read) {
  bool directory = S_ISDIR(st.st_mode);
  bool can_keep = directory || S_ISREG(st.st_mode);
  uint8_t attributes = directory ? kAttrDirectory : 0;
  if (!can_keep) attributes |= kAttrSystem;
  std::string value;
  uint32_t stored = 0;
  if (can_keep && read(kDosAttrib, value) && decode_dos_attrib(value, stored)) {
    attributes |= static_cast<uint8_t>(stored & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
    std::string record;
    if (!directory && (stored & kAttrArchive) == 0 && read(kArchiveRecord, record) && record != archive_record(st))
      attributes |= kAttrArchive;
  } else if (S_ISREG(st.st_mode)) {
    attributes |= kAttrArchive;  // devices, FIFOs and sockets are never opened, so never backed up
  }
  if (dot_name) attributes |= kAttrHidden;
  if (!directory && !owner_may_write(st)) attributes |= kAttrReadOnly;
  return attributes;
}

}  // namespace

mode_t process_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool decode_dos_attrib(const std::string& value, uint32_t& attributes) {
  size_t field = versioned_field(value);
  if (field != 0) {
    attributes = read_le32(value, field);
    return true;
  }
  // "0x" and one to eight hex digits, nothing else: no sign, blank or second
  // prefix, which a number parser would take ("0x-1" would be every bit).
  std::string hex = value.substr(0, value.find('\0'));
  if (hex.size() < 3 || hex.size() > 10 || hex[0] != '0' || (hex[1] != 'x' && hex[1] != 'X')) return false;
  uint32_t parsed = 0;
  for (size_t i = 2; i < hex.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i]))) return false;
    int digit = std::isdigit(static_cast<unsigned char>(hex[i])) ? hex[i] - '0' : std::tolower(hex[i]) - 'a' + 10;
    parsed = parsed << 4 | static_cast<uint32_t>(digit);
  }
  attributes = parsed;
  return true;
}

std::string encode_dos_attrib(const std::string& existing, uint32_t attributes) {
  size_t field = versioned_field(existing);
  if (field != 0) {
    std::string value = existing;
    for (int i = 0; i < 4; ++i) value[field + i] = static_cast<char>((attributes >> (8 * i)) & 0xFF);
    return value;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", attributes);
  return std::string(hex, std::strlen(hex) + 1);
}

bool is_device(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode); }

uint8_t read_attributes(const HostCalls& calls, const std::string& path, const struct stat& st, bool dot_name) {
  return attributes_from(st, dot_name,
                         [&](const char* name, std::string& value) { return read_xattr(calls, path, name, value); });
}

uint8_t read_entry_attributes(EntryAttributeReader& reader, const std::string& entry, const struct stat& st,
                              bool dot_name) {
  return attributes_from(st, dot_name, [&](const char* name, std::string& value) {
    if (reader.none_kept && reader.none_kept_device == st.st_dev) return false;
    char buffer[256];
    ssize_t n = -1;
    ++reader.reads;
    if (reader.relative && reader.dir_fd >= 0) {
      n = reader.calls->getxattrat(reader.dir_fd, entry.c_str(), name, buffer, sizeof buffer);
      // An older kernel, or a filter that refuses calls it does not know: by path from here on.
      if (n < 0 && (errno == ENOSYS || errno == EPERM)) reader.relative = false;
    }
    if (!reader.relative || reader.dir_fd < 0)
      n = reader.calls->getxattr(host_join(reader.dir, entry).c_str(), name, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == ENOTSUP) {
        reader.none_kept = true;
        reader.none_kept_device = st.st_dev;
      }
      return false;
    }
    value.assign(buffer, static_cast<size_t>(n));
    return true;
  });
}

uint8_t read_attributes_in(DosHost& host, int dir, const std::string& name, const struct stat& st, bool dot_name) {
  EntryAttributeReader reader{.calls = &host.calls, .dir_fd = dir, .dir = fd_path(dir), .relative = !host.no_getxattrat};
  uint8_t attributes = read_entry_attributes(reader, name, st, dot_name);
  if (!reader.relative) host.no_getxattrat = true;
  return attributes;
}

bool read_only_in(DosHost& host, int dir, const std::string& name, const struct stat& st) {
  return (read_attributes_in(host, dir, name, st, false) & kAttrReadOnly) != 0;
}

bool write_attributes(DosHost& host, const std::string& path, uint8_t attributes, bool dot_name,
                      const std::string* archived) {
  const HostCalls& calls = host.calls;
  attributes &= kStoredBits;
  struct stat st;
  if (calls.fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0) return false;
  bool directory = S_ISDIR(st.st_mode);
  if (!directory) {
    mode_t mode = st.st_mode & 07777;
    if ((attributes & kAttrReadOnly) != 0) {
      mode &= ~static_cast<mode_t>(0222);
    } else if (!owner_may_write(st)) {
      mode |= (0222 & ~host.umask) | S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && host_fchmodat(host, AT_FDCWD, path.c_str(), mode, 0) != 0) return false;
    if (calls.fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0) return false;
  }
  std::string existing;
  uint32_t others = 0;  // Samba's bits beyond DOS's (sparse, offline, ...) stay as they are
  if (!read_xattr(calls, path, kDosAttrib, existing) || !decode_dos_attrib(existing, others)) existing.clear();
  others &= ~uint32_t{0x3F};
  std::string value = encode_dos_attrib(existing, others | attributes | (directory ? kAttrDirectory : 0));
  bool stored = change_xattr(host, path, kDosAttrib, &value);
  if (stored && !directory) {
    std::string record = archived != nullptr ? *archived : archive_record(st);
    change_xattr(host, path, kArchiveRecord, (attributes & kAttrArchive) != 0 ? nullptr : &record);
  }
  uint8_t now = read_attributes(calls, path, st, dot_name) & kStoredBits;
  return now == attributes;
}

void remember_copied_source(DosHost& host, const OpenFile& copy) {
  std::string record = archive_record(copy.source_time, copy.copied_size);
  for (CopiedSource& source : host.copied_sources) {
    if (source.host_path != copy.source_path) continue;
    source.record = record;
    return;
  }
  host.copied_sources.push_back({copy.source_path, record});
}

bool take_copied_record(DosHost& host, const std::string& host_path, std::string& record) {
  std::vector<CopiedSource>& sources = host.copied_sources;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].host_path != host_path) continue;
    record = sources[i].record;
    sources.erase(sources.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

bool stores_dos_attributes(const DosHost& host, int fd) {
  char buffer[256];
  return host.calls.fgetxattr(fd, kDosAttrib, buffer, sizeof buffer) >= 0 || errno != ENODATA;
}

void set_archive(DosHost& host, int fd) {
  char buffer[256];
  ssize_t n = host.calls.fgetxattr(fd, kDosAttrib, buffer, sizeof buffer);
  if (n < 0) return;  // nothing stored: the file shows archive
  uint32_t stored = 0;
  std::string existing(buffer, static_cast<size_t>(n));
  if (!decode_dos_attrib(existing, stored) || (stored & kAttrArchive) != 0) return;
  std::string value = encode_dos_attrib(existing, stored | kAttrArchive);
  host_fsetxattr(host, fd, kDosAttrib, value.data(), value.size(), 0);
  host_fremovexattr(host, fd, kArchiveRecord);
}
