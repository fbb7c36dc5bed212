// Files and handles: 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 41h delete, 4300h/4301h attributes, 5701h date and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/attributes.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "platform/dos/stamps.h"

namespace {

OpenFile* open_file(DosHost& host, uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= host.files.size() || host.files[handle].fd < 0) return nullptr;
  return &host.files[handle];
}

uint16_t new_handle(DosHost& host, const OpenFile& file) {
  if (host.files.size() < kFirstFileHandle) host.files.resize(kFirstFileHandle);
  for (size_t h = kFirstFileHandle; h < host.files.size(); ++h) {
    if (host.files[h].fd < 0) {
      host.files[h] = file;
      return static_cast<uint16_t>(h);
    }
  }
  host.files.push_back(file);
  return static_cast<uint16_t>(host.files.size() - 1);
}

bool held_open(const DosHost& host, const struct stat& st) {
  for (const OpenFile& file : host.files)
    if (file.fd >= 0 && file.device == st.st_dev && file.inode == st.st_ino) return true;
  return false;
}

// Opens a host file of `drive` without ever blocking. Only a regular file is
// opened at all: opening a device can act by itself (a tape rewinds, a watchdog
// arms), and opening a FIFO releases a program that waits for the other end. A
// create makes a file only where no entry is, not through a link off the drive.
int open_regular(DosHost& host, int drive, const std::string& path, int flags, mode_t mode, struct stat& st) {
  if (stat_on_drive(host, drive, path, st)
          ? !S_ISREG(st.st_mode)
          : (flags & O_CREAT) == 0 || host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return -1;
  int fd = host_openat(host, AT_FDCWD, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return -1;
  if (host.calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    host_close(host, fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool drive_writable(const DosHost& host, int drive) { return !host.drives[drive].mount.readonly; }

// Where 3Ch puts the file. Copy and Backup create a file under the name of the
// file they hold open for reading: the copy then keeps that file's host name,
// and `source` names that handle. Otherwise the DOS name decides: its host file
// is replaced, a new name is spelt as DOS spells it.
void create_target(const DosHost& host, const DosPath& path, std::string& target, bool& replace, uint16_t& source) {
  source = 0;
  for (size_t h = kFirstFileHandle; h < host.files.size(); ++h) {
    const OpenFile& file = host.files[h];
    if (file.fd < 0 || !file.can_read || file.can_write || file.dos_name != path.names.back()) continue;
    target = host_join(path.host_dir, file.host_path.substr(file.host_path.rfind('/') + 1));
    struct stat st;
    replace = host.calls.fstatat(AT_FDCWD, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    source = static_cast<uint16_t>(h);
    return;
  }
  target = path.host;
  replace = path.found;
}

// A create over an existing file writes a temporary file beside it (beside the
// file a link leads to, so the link stays a link), which the close puts in its
// place once the copy is whole: a copy that fails keeps the old file. The new
// file takes the old one's owner, group and permission bits where this process
// may set them. -1 when no temporary can be made there (a directory this user
// cannot write) or the file has other hard links, which must go on sharing its
// contents: the create then truncates it in place.
int open_replacement(DosHost& host, const std::string& host_path, const struct stat& old, OpenFile& file) {
  char real[PATH_MAX];
  if (old.st_nlink > 1 || host.calls.realpath(host_path.c_str(), real) == nullptr) return -1;
  std::string replaced = real;
  std::string temp = replaced.substr(0, replaced.rfind('/') + 1) + ".brimstave-XXXXXX";
  int fd = host_mkostemp(host, temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (host_fchown(host, fd, old.st_uid, old.st_gid) != 0 && host_fchown(host, fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // the file stays this user's, as any file it creates
  }
  host_fchmod(host, fd, old.st_mode & 07777);
  file.temp_path = temp;
  file.replaced_path = replaced;
  return fd;
}

void charge_free_space(DosHost& host, int drive, int64_t bytes) {
  Drive& d = host.drives[drive];
  if (d.mount.fixed_free) d.free_left -= bytes;
}

bool is_file(const DosHost& host, const std::string& path, const OpenFile& file, struct stat& st) {
  return host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == file.device && st.st_ino == file.inode;
}

// A copy that is not whole is gone: the name stands for it, discarded, until
// the next listing or create.
void discard_copy(DosHost& host, const OpenFile& file, const std::string& written) {
  struct stat st;
  if (is_file(host, written, file, st) && host_unlinkat(host, AT_FDCWD, written.c_str(), 0) == 0) charge_free_space(host, file.drive, -st.st_size);
  host.created_name = CreatedName{};
  host.created_name.drive = file.drive;
  host.created_name.host_dir = file.dos_dir;
  host.created_name.dos_name = file.dos_name;
  host.created_name.host_name = file.host_path.substr(file.host_path.rfind('/') + 1);
  host.created_name.discarded = true;
}

// The close of a replacing create: the temporary takes the old file's place
// when the copy is whole and the close went through; otherwise it is discarded.
bool finish_replacement(DosHost& host, const OpenFile& file, bool closed) {
  struct stat st;
  if (closed && !file.spoiled && is_file(host, file.temp_path, file, st)) {
    struct stat old;
    bool old_there = host.calls.fstatat(AT_FDCWD, file.replaced_path.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    int64_t old_size = old_there && S_ISREG(old.st_mode) ? old.st_size : 0;
    if (host_renameat2(host, AT_FDCWD, file.temp_path.c_str(), AT_FDCWD, file.replaced_path.c_str(), 0) == 0) {
      charge_free_space(host, file.drive, -old_size);
      CreatedName& created = host.created_name;
      if (created.drive == file.drive && created.host_dir == file.dos_dir && created.dos_name == file.dos_name) {
        created.device = st.st_dev;
        created.inode = st.st_ino;
      }
      return true;
    }
  }
  discard_copy(host, file, file.temp_path);
  return false;
}

// A copy whose source could not be read is not whole: its close must not put it in place.
void spoil_copies_of(DosHost& host, uint16_t source) {
  for (OpenFile& file : host.files)
    if (file.fd >= 0 && file.source == source) file.spoiled = true;
}

}  // namespace

bool dos_create(DosServices& dos, const char* path, uint8_t attributes, uint16_t& handle) {
  if (dos_enter(dos, DosCall::create)) return false;
  DosHost& host = *dos.host;
  host.created_name = CreatedName{};
  DosPath target;
  if (!resolve_changeable(host, path, target)) return false;
  std::string host_path;
  bool replace = false;
  OpenFile file;
  create_target(host, target, host_path, replace, file.source);
  remember_created_name(host, target, host_path, false);
  struct stat st;
  mode_t mode = 0666;
  if (file.source != 0 && host.calls.fstat(host.files[file.source].fd, &st) == 0) {
    mode |= st.st_mode & 0111;  // a copied program or script still runs
    file.has_source_time = true;
    file.source_time = st.st_mtim;
    file.copied_size = st.st_size;
  }
  int fd = -1;
  if (replace) {
    if (!stat_on_drive(host, target.drive, host_path, st) || !S_ISREG(st.st_mode) ||
        is_read_only(host.calls, host_path, st) || held_open(host, st))
      return false;
    int64_t old_size = st.st_size;
    fd = open_replacement(host, host_path, st, file);
    if (fd >= 0 && host.calls.fstat(fd, &st) != 0) {
      host_close(host, fd);
      host_unlinkat(host, AT_FDCWD, file.temp_path.c_str(), 0);
      return false;
    }
    if (fd < 0) {
      fd = open_regular(host, target.drive, host_path, O_RDWR | O_TRUNC, 0, st);
      if (fd >= 0) charge_free_space(host, target.drive, -old_size);
    }
  } else {
    fd = open_regular(host, target.drive, host_path, O_RDWR | O_CREAT | O_EXCL, mode, st);
    if (fd >= 0) release_dos_name(host.names, target.host_dir, target.names.back());
    file.fresh = true;
  }
  if (fd < 0) return false;
  file.fd = fd;
  file.host_path = host_path;
  file.dos_name = target.names.back();
  file.dos_dir = target.host_dir;
  file.created = true;
  file.can_read = file.can_write = true;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.drive = target.drive;
  handle = new_handle(host, file);
  remember_created_name(host, target, host_path, true);
  // A replaced file gets the attributes asked for, as a new one: the old
  // file's hidden and system bits do not stay.
  const std::string& written = file.temp_path.empty() ? host_path : file.temp_path;
  if (replace || (attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0)
    write_attributes(host, written, attributes | kAttrArchive, false);
  return true;
}

bool dos_open(DosServices& dos, const char* path, uint8_t mode, uint16_t& handle) {
  if (dos_enter(dos, DosCall::open)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  int access = mode & 3;
  if (access == 3 || !resolve_dos_path(host, path, target) || !target.found || target.names.empty()) return false;
  bool writing = access != 0;
  struct stat st;
  if (writing) {
    if (!drive_writable(host, target.drive) || !stat_on_drive(host, target.drive, target.host, st) ||
        is_read_only(host.calls, target.host, st))
      return false;
  }
  int fd = open_regular(host, target.drive, target.host, access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR, 0, st);
  if (fd < 0) return false;
  // Files opened for reading are read from start to end (copies, dumps): the host reads further ahead.
  if (access == 0) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  OpenFile file;
  file.fd = fd;
  file.host_path = target.host;
  file.dos_name = target.names.back();
  file.can_read = access != 1;
  file.can_write = writing;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.drive = target.drive;
  handle = new_handle(host, file);
  return true;
}

// A failed close still releases the handle, as DOS does: the program cannot
// close it again, so a handle kept open would leak.
// The close of a replacing create that fails puts nothing in place.
bool dos_close(DosServices& dos, uint16_t handle) {
  bool fault = dos_enter(dos, DosCall::close) != kNoFault;
  if (handle < kFirstFileHandle) return !fault;
  DosHost& host = *dos.host;
  OpenFile* file = open_file(host, handle);
  if (file == nullptr) return false;
  bool written = write_held(dos, *file);
  bool closed = host_close(host, file->fd) == 0 && !fault && written;
  if (!file->temp_path.empty()) {
    closed = finish_replacement(host, *file, closed);
  } else if (file->fresh && (!closed || file->spoiled)) {
    // A new file that is not whole goes too, so that no partial copy remains
    // even when the clean-up's delete fails.
    discard_copy(host, *file, file->host_path);
    closed = false;
  }
  keep_held_buffer(host, *file);
  *file = OpenFile{};
  for (OpenFile& other : host.files)
    if (other.source == handle) other.source = 0;
  return closed;
}

bool dos_read(DosServices& dos, uint16_t handle, void* buffer, uint16_t count, uint16_t& moved) {
  FaultEffect fault = dos_enter(dos, handle < kFirstFileHandle ? DosCall::standard_handle : DosCall::read);
  moved = 0;
  if (fault == kFaultShort) count /= 2;
  int fd = handle == 0 ? 0 : -1;
  OpenFile* file = open_file(*dos.host, handle);
  if (file != nullptr) fd = file->can_read ? file->fd : -1;
  if (file != nullptr) {
    write_held(dos, *file);
    write_held_of_same_file(dos, *file);
  }
  ssize_t n = -1;
  if (fd >= 0 && fault != kFaultFail) {
    do n = dos.host->calls.read(fd, buffer, count);
    while (n < 0 && errno == EINTR && !dos.console->break_requested());
  }
  if (n < 0) {
    if (file != nullptr) spoil_copies_of(*dos.host, handle);
    return false;
  }
  moved = static_cast<uint16_t>(n);
  return true;
}

bool dos_write(DosServices& dos, uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved) {
  FaultEffect fault = dos_enter(dos, handle < kFirstFileHandle ? DosCall::standard_handle : DosCall::write);
  DosHost& host = *dos.host;
  moved = 0;
  size_t wanted = fault == kFaultShort ? count / 2 : count;
  OpenFile* file = open_file(host, handle);
  int fd = handle == 1 || handle == 2 ? handle : -1;
  struct stat before;
  // Only a disk of fixed free space counts what writes add (two more host calls a write).
  bool counted = file != nullptr && host.drives[file->drive].mount.fixed_free;
  if (file != nullptr) {
    if (fault == kFaultFail || !file->can_write || (counted && host.calls.fstat(file->fd, &before) != 0)) {
      file->spoiled = true;
      return false;
    }
    fd = file->fd;
    const Drive& drive = host.drives[file->drive];
    if (counted) {
      // A disk of fixed free space: only so many bytes may grow the file.
      off_t position = host.calls.lseek(fd, 0, SEEK_CUR);
      int64_t in_place = std::max<int64_t>(0, std::min<int64_t>(wanted, before.st_size - position));
      wanted = static_cast<size_t>(std::min<int64_t>(wanted, in_place + std::max<int64_t>(drive.free_left, 0)));
    }
    if (!file->written) set_archive(host, fd);
    file->written = true;
  }
  if (fd < 0 || fault == kFaultFail) return false;
  if (file != nullptr && !counted) {
    write_held_of_same_file(dos, *file);
    int64_t taken = hold_write(dos, *file, buffer, wanted);
    if (taken >= 0) {
      moved = static_cast<uint16_t>(taken);
      if (moved != count) file->spoiled = true;
      return true;
    }
  }
  size_t done = 0;
  while (done < wanted) {
    ssize_t n = host.calls.write(fd, static_cast<const char*>(buffer) + done, wanted - done);
    if (n < 0 && errno == EINTR && !dos.console->break_requested()) continue;
    if (n <= 0) break;  // a full disk: DOS reports the bytes that were moved
    done += static_cast<size_t>(n);
  }
  moved = static_cast<uint16_t>(done);
  if (file == nullptr) return true;
  if (done != count) file->spoiled = true;
  struct stat after;
  if (counted && host.calls.fstat(fd, &after) == 0) charge_free_space(host, file->drive, after.st_size - before.st_size);
  return true;
}

bool dos_delete(DosServices& dos, const char* path) {
  if (dos_enter(dos, DosCall::delete_file)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  if (!resolve_changeable(host, path, target)) return false;
  if (names_created(host, target) && host.created_name.discarded) {
    host.created_name = CreatedName{};
    return true;  // the failed copy is already gone; the old file of that name stays
  }
  apply_created_name(host, target);
  if (!target.found) return false;
  host.created_name = CreatedName{};
  struct stat link, st;
  // A file the layer holds open (the source of a copy) is not deleted, as under DOS's file sharing.
  if (host.calls.fstatat(AT_FDCWD, target.host.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(link.st_mode) ||
      is_device(link) || held_open(host, link))
    return false;
  if (stat_on_drive(host, target.drive, target.host, st)) {
    if (S_ISDIR(st.st_mode) || is_device(st) || is_read_only(host.calls, target.host, st)) return false;
  }
  if (host_unlinkat(host, AT_FDCWD, target.host.c_str(), 0) != 0) return false;
  if (S_ISREG(link.st_mode)) charge_free_space(host, target.drive, -link.st_size);
  return true;
}

bool dos_get_attributes(DosServices& dos, const char* path, uint8_t& attributes) {
  if (dos_enter(dos, DosCall::get_attributes)) return false;
  DosPath target;
  struct stat st;
  if (!resolve_dos_path(*dos.host, path, target)) return false;
  apply_created_name(*dos.host, target);
  if (!target.found || target.names.empty() || names_dots(target) ||
      !stat_on_drive(*dos.host, target.drive, target.host, st))
    return false;
  attributes = read_attributes(dos.host->calls, target.host, st, target.host_name[0] == '.');
  return true;
}

bool dos_set_attributes(DosServices& dos, const char* path, uint8_t attributes) {
  if (dos_enter(dos, DosCall::set_attributes)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  struct stat st;
  if (!resolve_changeable(host, path, target)) return false;
  apply_created_name(host, target);
  if (!target.found || !stat_on_drive(host, target.drive, target.host, st) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
    return false;  // DOS gives devices, FIFOs and sockets no attributes
  if (held_open(host, st)) return false;  // the source of a copy keeps its attributes while it is read
  return write_attributes(host, target.host, attributes & 0x27, target.host_name[0] == '.');
}

bool dos_set_file_time(DosServices& dos, uint16_t handle, uint16_t time, uint16_t date) {
  if (dos_enter(dos, DosCall::set_file_time)) return false;
  OpenFile* file = open_file(*dos.host, handle);
  if (file == nullptr || !drive_writable(*dos.host, file->drive)) return false;
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  // A copy given its source's own date and time gets that file's exact
  // modification time, so tools that compare times see the two as equally old.
  uint16_t source_date = 0, source_time = 0;
  if (file->has_source_time) dos_stamp(file->source_time.tv_sec, source_date, source_time);
  if (file->has_source_time && source_date == date && source_time == time) times[1] = file->source_time;
  else if (!host_time(date, time, times[1].tv_sec)) return false;
  return host_futimens(*dos.host, file->fd, times) == 0;
}
