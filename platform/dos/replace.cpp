#include "platform/dos/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "platform/dos/attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/extended_attributes.h"
#include "platform/dos/host_calls.h"
#include "platform/dos/paths.h"
#include "platform/dos/syncs.h"

namespace {

// The file's name, or its directory with `name` "", as a path that acts in the
// directory reached at the create.
std::string placed(const OpenFile& file, const std::string& name) {
  std::string dir = fd_path(file.place->dir);
  return name.empty() ? dir : dir + "/" + name;
}
std::string placed(const OpenFile& file) { return placed(file, file.place->name); }

bool still_ours(const DosHost& host, const std::string& path, const OpenFile& file) {
  struct stat st;
  return host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == file.device &&
         st.st_ino == file.inode;
}

// An unnamed file of the directory held open as `dir_fd`; -1 with errno
// EOPNOTSUPP where the file system makes none (a kernel without them answers EISDIR).
int open_unnamed(DosHost& host, int dir_fd, mode_t mode) {
  int fd = host_openat(host, dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0 && errno == EISDIR) errno = EOPNOTSUPP;
  return fd;
}

// The new file apart from its name, in the held directory `dir` names: unnamed
// where the file system has such files, else a named temporary; of mode `mode`
// under the umask.
int open_apart(DosHost& host, const std::string& dir, mode_t mode, bool replace, OpenFile& file) {
  int fd = open_unnamed(host, file.place->dir, mode);
  if (fd >= 0) {
    file.placing = replace ? Placing::link_replace : Placing::link_new;
    return fd;
  }
  if (errno != EOPNOTSUPP) return -1;
  std::string temp = host_join(dir, std::string(kPartialPrefix) + "XXXXXX");
  fd = host_mkostemp(host, temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  note_directory_changed(host.names, file.place->dir);
  if (host_fchmod(host, fd, mode & ~host.umask) != 0) {
    // it stays 0600, narrower than asked
  }
  file.placing = replace ? Placing::named_replace : Placing::named_new;
  file.temp_path = temp;
  return fd;
}

// What a replacing file keeps of the old one. The owner goes first, since a
// change of owner clears the set-user and set-group bits; the permission bits
// last, which also set an ACL's mask as the old file had it.
// The old file is read for its extended attributes only: opened for writing
// where this user may write it but not read it.
bool keep_old_details(DosHost& host, int fd, const Beneath& old_entry, const struct stat& old) {
  if (host_fchown(host, fd, old.st_uid, old.st_gid) != 0 && host_fchown(host, fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // not permitted: the file stays this user's, as any file it creates
  }
  int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const char* name = old_entry.name.c_str();
  int from = host_openat(host, old_entry.dir, name, O_RDONLY | flags);
  if (from < 0 && errno == EACCES) from = host_openat(host, old_entry.dir, name, O_WRONLY | flags);
  if (from < 0) return false;
  bool kept = copy_extended_attributes(host, from, fd, AttributesTaken::replace);
  host_close(host, from);
  return kept && host_fchmod(host, fd, old.st_mode & 07777) == 0;
}

// Gives the unnamed file open as `fd` the name `to` relative to `to_dir`, never
// over an entry: by its descriptor, which costs the kernel half what the way
// through /proc's magic link does, or through /proc where the kernel lets only
// privileged processes link by descriptor (before Linux 6.10 it answers ENOENT).
int link_unnamed(DosHost& host, int fd, int to_dir, const char* to) {
  if (!host.no_descriptor_link) {
    HostFailure before;
    std::swap(before, host.last_failure);
    int linked = host_linkat(host, fd, "", to_dir, to, AT_EMPTY_PATH);
    int error = errno;
    if (linked == 0 || error == ENOENT) std::swap(before, host.last_failure);  // a refusal is no failure of the copy's
    if (linked == 0) return 0;
    errno = error;
    if (error != ENOENT) return -1;
  }
  int linked = host_linkat(host, AT_FDCWD, fd_path(fd).c_str(), to_dir, to, AT_SYMLINK_FOLLOW);
  if (linked == 0) host.no_descriptor_link = true;
  return linked;
}

// A partial name that is not likely taken: the prefix and six letters or digits.
std::string partial_name() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = kPartialPrefix;
  for (int i = 0; i < 6; ++i) name += kLetters[random() % 62];
  return name;
}

// An unnamed file takes the old file's place: linked under a partial name
// beside it, then renamed over it in one step.
bool link_over(DosHost& host, const OpenFile& file) {
  int dir = file.place->dir;
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = partial_name();
    if (link_unnamed(host, file.fd, dir, temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (host_renameat2(host, dir, temp.c_str(), dir, file.place->name.c_str(), 0) == 0) return true;
    host_unlinkat(host, dir, temp.c_str(), 0);
    return false;
  }
  return false;
}

// A named temporary gets its new name, never over an entry another program
// made meanwhile: where the file system cannot rename without replacing, by a
// link and the temporary's removal.
bool rename_to_new_name(DosHost& host, const std::string& temp, const std::string& name) {
  if (host_renameat2(host, AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (host_linkat(host, AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), 0) != 0) return false;
  host_unlinkat(host, AT_FDCWD, temp.c_str(), 0);
  return true;
}

bool replaces(const OpenFile& file) {
  return file.placing == Placing::link_replace || file.placing == Placing::named_replace;
}

}  // namespace

MadeFile open_created_file(DosHost& host, const std::string& host_path, std::shared_ptr<Beneath> old, mode_t mode,
                           OpenFile& file) {
  if (old == nullptr) {
    file.place = std::make_shared<Beneath>();
    file.place_path = host_path;
    if (!reach_host_path(host, host_path, *file.place)) return MadeFile::failed;
    file.fd = open_apart(host, placed(file, ""), mode, false, file);
    return file.fd >= 0 ? MadeFile::apart : MadeFile::failed;
  }
  file.place = std::move(old);
  // Where the descriptor of the directory reached leads: the old file with its links resolved.
  file.place_path = host_path_named(host, file.place->dir, file.place->name.c_str());
  const struct stat& old_file = file.place->st;
  if (old_file.st_nlink > 1) return MadeFile::in_place;
  std::string dir = placed(file, "");
  file.fd = open_apart(host, dir, 0600, true, file);
  if (file.fd < 0) {
    bool unwritable = (errno == EACCES || errno == EPERM) &&
                      host.calls.faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
    return unwritable ? MadeFile::in_place : MadeFile::failed;
  }
  if (keep_old_details(host, file.fd, *file.place, old_file)) return MadeFile::apart;
  host_close(host, file.fd);
  file.fd = -1;
  if (!file.temp_path.empty()) host_unlinkat(host, AT_FDCWD, file.temp_path.c_str(), 0);
  return MadeFile::failed;
}

std::string created_file_path(const OpenFile& file) {
  if (!file.temp_path.empty()) return file.temp_path;
  if (file.placing == Placing::link_new || file.placing == Placing::link_replace) return fd_path(file.fd);
  return file.place != nullptr ? placed(file) : file.place_path;
}

bool close_created_file(DosHost& host, OpenFile& file, bool whole, bool durable) {
  whole = whole && !file.spoiled;
  bool committed = file.committed && host.sync;
  if (file.placing == Placing::in_place) {
    if (whole && committed) whole = host_fdatasync(host, file.fd) == 0;
    return host_close(host, file.fd) == 0 && whole;
  }
  // Before a rename replaces the old file, the new one's data is on disk: a
  // power cut must find one of the two whole. A committed file's data is there
  // before it has a name at all.
  durable = (durable || committed || replaces(file)) && host.sync;
  if (whole && durable) whole = host_fdatasync(host, file.fd) == 0;
  bool named = false;
  if (file.placing == Placing::link_new)
    named = whole && link_unnamed(host, file.fd, file.place->dir, file.place->name.c_str()) == 0;
  if (file.placing == Placing::link_replace) named = whole && link_over(host, file);
  bool closed = host_close(host, file.fd) == 0;
  if (!file.temp_path.empty()) {
    // A close that fails (on a network file system) is a failed write: nothing is named then.
    named = closed && whole && still_ours(host, file.temp_path, file) &&
            (replaces(file) ? host_renameat2(host, AT_FDCWD, file.temp_path.c_str(), AT_FDCWD, placed(file).c_str(), 0) == 0
                            : rename_to_new_name(host, file.temp_path, placed(file)));
    if (!named) drop_created_file(host, file);
  }
  if (!named) return false;
  // A committed file's directory waits for the next 0Dh, which syncs it once
  // for all the files named there. A failure here cannot undo the rename that
  // replaced an old file, so it fails nothing.
  bool entry_kept = committed ? wait_for_directory_sync(host, file) : !durable || sync_directory(host, file.place->dir);
  if (!entry_kept && !replaces(file)) closed = false;
  if (replaces(file)) {
    note_directory_changed(host.names, file.place->dir);
    return true;
  }
  note_entry_made(host.names, file.place->dir, file.place->name, file.birth_sec, file.birth_nsec);
  if (!closed) {
    // Linked, but a close that fails is a failed write: the copy goes again.
    if (still_ours(host, placed(file), file) && host_unlinkat(host, AT_FDCWD, placed(file).c_str(), 0) == 0)
      note_entry_removed(host.names, file.place->dir, file.place->name);
    return false;
  }
  return true;
}

void drop_created_file(DosHost& host, const OpenFile& file) {
  if (file.place == nullptr) return;
  std::string left = file.placing == Placing::in_place ? placed(file) : file.temp_path;
  if (left.empty() || !still_ours(host, left, file) || host_unlinkat(host, AT_FDCWD, left.c_str(), 0) != 0) return;
  if (file.placing == Placing::in_place) note_entry_removed(host.names, file.place->dir, file.place->name);
  else note_directory_changed(host.names, file.place->dir);
}
