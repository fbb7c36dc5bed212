// Directories and names: 39h make directory, 3Ah remove directory, 56h rename.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/cross_move.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"

namespace {

bool starts_with(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return names.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

// Renames without ever replacing an existing entry, each side reached beneath the drive's root.
bool rename_no_replace(DosHost& host, const Beneath& from, const Beneath& to) {
  const char* from_name = from.name.c_str();
  const char* to_name = to.name.c_str();
  if (host_renameat2(host, from.dir, from_name, to.dir, to_name, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  return host.calls.fstatat(to.dir, to_name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
         host_renameat2(host, from.dir, from_name, to.dir, to_name, 0) == 0;
}

}  // namespace

bool dos_make_directory(DosServices& dos, const char* path) {
  if (dos_enter(dos, DosCall::make_directory)) return false;
  DosPath target;
  Beneath at;
  if (!resolve_changeable(*dos.host, path, target) || target.found ||
      !reach_beneath(*dos.host, target.drive, target.host, at) || host_mkdirat(*dos.host, at.dir, at.name.c_str(), 0777) != 0)
    return false;
  release_dos_name(dos.host->names, target.host_dir, target.names.back());
  note_entry_made(dos.host->names, at.dir, at.name);
  return true;
}

bool dos_remove_directory(DosServices& dos, const char* path) {
  if (dos_enter(dos, DosCall::remove_directory)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  if (!resolve_changeable(host, path, target) || !target.found) return false;
  if (starts_with(host.drives[target.drive].cwd, target.names)) return false;  // DOS keeps the current directory
  struct stat st, followed;
  Beneath at;
  if (!reach_beneath(host, target.drive, target.host, at) ||
      host.calls.fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  // A link that the listing shows as a directory goes as the link, whatever its
  // target holds, and the target stays; removed without AT_REMOVEDIR, a real
  // directory put in its place meanwhile is refused, never removed.
  bool link = S_ISLNK(st.st_mode) && stat_on_drive(host, target.drive, target.host, followed) && S_ISDIR(followed.st_mode);
  if (!link && !S_ISDIR(st.st_mode)) return false;
  if (host_unlinkat(host, at.dir, at.name.c_str(), link ? 0 : AT_REMOVEDIR) != 0) return false;
  forget_checked(host.names);  // it may have been on a way walked
  note_entry_removed(host.names, at.dir, at.name);
  return true;
}

bool dos_rename(DosServices& dos, const char* old_path, const char* new_path) {
  if (dos_enter(dos, DosCall::rename)) return false;
  DosHost& host = *dos.host;
  DosPath from, to;
  if (!resolve_changeable(host, old_path, from) || !from.found || !resolve_changeable(host, new_path, to) || from.drive != to.drive)
    return false;
  struct stat st, followed;
  Beneath from_entry;
  if (!reach_beneath(host, from.drive, from.host, from_entry) ||
      host.calls.fstatat(from_entry.dir, from_entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || is_device(st) ||
      (S_ISLNK(st.st_mode) && stat_on_drive(host, from.drive, from.host, followed) && is_device(followed)))
    return false;
  bool moved = to.host_dir != from.host_dir;
  if (S_ISDIR(st.st_mode) && moved) return false;  // a directory is renamed in its parent only
  if (starts_with(host.drives[from.drive].cwd, from.names)) return false;
  // Never over an existing name, whatever spelling or alias the name reaches it by.
  if (to.found) return false;
  std::string target = to.host;
  if (moved && to.names.back() == from.names.back()) target = host_join(to.host_dir, from.host_name);  // Move keeps the user's long name
  Beneath to_entry;
  if (!reach_beneath(host, to.drive, target, to_entry)) return false;
  // Two host file systems: the layer moves the file itself (cross_move.h).
  bool split = moved && dos.faults.split_file_systems;
  bool renamed = !split && rename_no_replace(host, from_entry, to_entry);
  if (!renamed) {
    if (!split && errno != EXDEV) return false;
    if (!move_between_file_systems(dos, from.host, st, target)) return false;
  }
  if (!S_ISREG(st.st_mode)) forget_checked(host.names);  // a directory or link may have been on a way walked
  release_dos_name(host.names, to.host_dir, to.names.back());
  if (renamed) {
    note_entry_renamed(host.names, from_entry.dir, from_entry.name, to_entry.dir, to_entry.name);
  } else {
    note_entry_removed(host.names, from_entry.dir, from_entry.name);
    note_entry_made(host.names, to_entry.dir, to_entry.name);  // a copy: a file of its own
  }
  return true;
}
