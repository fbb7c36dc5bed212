// Files and handles: 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 41h delete, 4300h/4301h attributes, 5701h date and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/holes.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "platform/dos/replace.h"
#include "platform/dos/stamps.h"

OpenFile* open_file(DosHost& host, uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= host.files.size() || host.files[handle].fd < 0) return nullptr;
  host.current_name = host.files[handle].dos_name;  // for the record of a host call that fails
  return &host.files[handle];
}

namespace {

constexpr int64_t kFirstReadAhead = 128 * 1024;  // what the host reads ahead of a file's first read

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

// Opens the host file reached as `at` (links followed, only where they stay
// on the drive) without ever blocking. Only a regular file is opened at all:
// opening a device can act by itself (a tape rewinds, a watchdog arms), and
// opening a FIFO releases a program that waits for the other end. O_NONBLOCK
// stays on: it changes nothing for the reads and writes of a regular file.
int open_regular(DosHost& host, const Beneath& at, int flags, struct stat& st) {
  if (at.looked != 0 || !S_ISREG(at.st.st_mode)) return -1;
  int fd = host_openat(host, at.dir, at.name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return -1;
  if (host.calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    host_close(host, fd);
    return -1;
  }
  return fd;
}

bool drive_writable(const DosHost& host, int drive) { return !host.drives[drive].mount.readonly; }

// Whether host entry `path` of host directory `dir` is there (as a link, if
// one): as the table this run trusts has it, which the run's own changes keep
// current, else as the host says.
bool entry_there(DosHost& host, const std::string& dir, const std::string& path) {
  if (const NameTable* table = trusted_table(host.names, dir)) {
    const NameIndex::Slot* slot = table->by_host.find(path.substr(path.rfind('/') + 1));
    return slot != nullptr && !table->entries[slot->second].gone;
  }
  struct stat st;
  return host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where 3Ch puts the file. Copy and Backup create a file under the name of the
// file they hold open for reading: the copy then keeps that file's host name,
// replacing the entry of that name, and `source` names that handle. Otherwise
// the DOS name decides: its host file is replaced, a new name is spelt as DOS
// spells it. False when that new name would be made where an entry is, even a link.
bool create_target(DosHost& host, const DosPath& path, std::string& target, bool& replace, uint16_t& source) {
  source = 0;
  target = path.host;
  replace = path.found;
  for (size_t h = kFirstFileHandle; h < host.files.size() && source == 0; ++h) {
    const OpenFile& file = host.files[h];
    if (file.fd < 0 || !file.can_read || file.can_write || file.dos_name != path.names.back()) continue;
    target = host_join(path.host_dir, file.host_path.substr(file.host_path.rfind('/') + 1));
    replace = false;
    source = static_cast<uint16_t>(h);
  }
  if (replace) return true;
  bool there = entry_there(host, path.host_dir, target);
  if (source != 0) replace = there;
  return source != 0 || !there;
}

// A copy that is not whole is gone, and what it took of a counted disk is free
// again; its name stands for it, discarded, until the next listing or create.
void discard_copy(DosHost& host, const OpenFile& file, int64_t size) {
  charge_free_space(host, file.drive, -size);
  if (file.placing == Placing::link_new || file.placing == Placing::named_new)
    release_dos_name(host.names, file.dos_dir, file.dos_name);
  host.created_name = CreatedName{};
  host.created_name.drive = file.drive;
  host.created_name.host_dir = file.dos_dir;
  host.created_name.dos_name = file.dos_name;
  host.created_name.host_name = file.host_path.substr(file.host_path.rfind('/') + 1);
  host.created_name.discarded = true;
}

// The close of a file 3Ch made, with the accounting of a counted disk: an old
// file it replaced gives back what it took, and so does a copy that did not
// get its name.
bool close_created(DosHost& host, OpenFile& file, bool whole) {
  struct stat st;
  bool replacing = file.placing == Placing::link_replace || file.placing == Placing::named_replace;
  bool counted = host.drives[file.drive].mount.fixed_free;  // only such a disk needs the old size
  int64_t old_size = counted && replacing &&
                             host.calls.fstatat(AT_FDCWD, file.place_path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(st.st_mode)
                         ? st.st_size
                         : 0;
  if (close_created_file(host, file, whole, false)) {
    charge_free_space(host, file.drive, -old_size);
    if (file.committed && file.has_source_time) remember_copied_source(host, file);
    return true;
  }
  if (file.placing != Placing::in_place) discard_copy(host, file, file.charged);
  return false;
}

// The DOS name of the create stands for the file it writes (CreatedName)
// where that is not simply the entry the name shows: a kept long host name, or
// a file reached through a link.
void remember_created_file(DosHost& host, const DosPath& path, const OpenFile& file) {
  if (file.place_path == path.host) return;
  host.created_name = CreatedName{path.drive, path.host_dir, path.names.back(),
                                  file.host_path.substr(file.host_path.rfind('/') + 1), file.place_path, file.device,
                                  file.inode};
}

// A file made apart: its identity and its creation time, from its descriptor.
bool look_at_made_file(const DosHost& host, OpenFile& file) {
  struct statx sx;
  if (host.calls.statx(file.fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return false;
  file.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  file.inode = sx.stx_ino;
  bool born = (sx.stx_mask & STATX_BTIME) != 0;
  file.birth_sec = born ? sx.stx_btime.tv_sec : 0;
  file.birth_nsec = born ? sx.stx_btime.tv_nsec : 0;
  return true;
}

// Whether this user may overwrite the file reached as `at`, by its effective
// ids as the host checks a write: no one replaces a file they could not write.
bool may_overwrite(const DosHost& host, const Beneath& at) {
  return host.calls.faccessat(at.dir, at.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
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
  if (!create_target(host, target, host_path, replace, file.source)) return false;
  if (replace) remember_created_name(host, target, host_path, false);  // a new name has no entry in the way
  struct stat st;
  mode_t mode = 0666;
  if (file.source != 0) {
    // A copy is no wider than its source: its permission bits, and owner write
    // as a normal file has it (a copy is made read-only only by its attributes).
    const struct stat& source = host.files[file.source].opened;
    mode = (source.st_mode & 0777) | S_IWUSR;
    file.has_source_time = true;
    file.source_time = source.st_mtim;
    file.source_path = host.files[file.source].host_path;
    file.copied_size = source.st_size;
  }
  // The old file is judged as it is reached beneath the drive's root, and
  // replaced there: the check and the replace see one entry.
  std::shared_ptr<Beneath> old;
  if (replace) {
    old = std::make_shared<Beneath>();
    if (!reach_beneath(host, target.drive, host_path, *old, true) || old->looked != 0 || !S_ISREG(old->st.st_mode) ||
        read_only_in(host, old->dir, old->name, old->st) || held_open(host, old->st) || !may_overwrite(host, *old))
      return false;
  }
  MadeFile made = open_created_file(host, host_path, old, mode, file);
  if (made == MadeFile::failed) return false;
  if (made == MadeFile::in_place) {
    file.fd = open_regular(host, *old, O_RDWR | O_TRUNC, st);
    if (file.fd < 0) return false;
    charge_free_space(host, target.drive, -old->st.st_size);
    file.device = st.st_dev;
    file.inode = st.st_ino;
  } else if (!look_at_made_file(host, file)) {
    host_close(host, file.fd);
    if (!file.temp_path.empty()) host_unlinkat(host, AT_FDCWD, file.temp_path.c_str(), 0);
    return false;
  }
  if (!replace) reserve_dos_name(host.names, target.host_dir, target.names.back(), host_path.substr(host_path.rfind('/') + 1));
  file.host_path = host_path;
  file.dos_name = target.names.back();
  file.dos_dir = target.host_dir;
  file.created = true;
  file.can_read = file.can_write = true;
  file.position = 0;
  file.drive = target.drive;
  // A replaced file gets the attributes asked for, as a new one: the old
  // file's hidden and system bits do not stay (it took the old file's stored
  // ones, if any). A file that stores none shows its archive bit and no other,
  // as asked when none of the others is: either way its first write has none to set.
  bool others_asked = (attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0;
  file.written = (!others_asked && (!replace || !stores_dos_attributes(host, file.fd))) ||
                 write_attributes(host, created_file_path(file), attributes | kAttrArchive, false);
  handle = new_handle(host, file);
  remember_created_file(host, target, file);
  return true;
}

bool dos_open(DosServices& dos, const char* path, uint8_t mode, uint16_t& handle) {
  if (dos_enter(dos, DosCall::open)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  int access = mode & 3;
  if (access == 3 || !resolve_dos_path(host, path, target) || !target.found || target.names.empty()) return false;
  bool writing = access != 0;
  Beneath at;
  if ((writing && !drive_writable(host, target.drive)) || !reach_beneath(host, target.drive, target.host, at, true) ||
      (writing && (at.looked != 0 || read_only_in(host, at.dir, at.name, at.st))))
    return false;
  struct stat st;
  int fd = open_regular(host, at, access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR, st);
  if (fd < 0) return false;
  // Files opened for reading are read from start to end (copies, dumps): the
  // host reads further ahead. A file within its first read-ahead is read whole at once anyway.
  if (access == 0 && st.st_size > kFirstReadAhead) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  OpenFile file;
  file.fd = fd;
  file.host_path = target.host;
  file.dos_name = target.names.back();
  file.dos_dir = target.host_dir;
  file.can_read = access != 1;
  file.can_write = writing;
  file.position = 0;
  file.opened = st;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.drive = target.drive;
  if (access == 0) note_allocated_throughout(file, st);
  handle = new_handle(host, file);
  return true;
}

// A failed close still releases the handle, as DOS does: the program cannot
// close it again, so a handle kept open would leak. A created file that is not
// whole at its close gets no name.
bool dos_close(DosServices& dos, uint16_t handle) {
  bool fault = dos_enter(dos, DosCall::close) != kNoFault;
  if (handle < kFirstFileHandle) return !fault;
  DosHost& host = *dos.host;
  OpenFile* file = open_file(host, handle);
  if (file == nullptr) return false;
  bool written = write_held(dos, *file) && end_holes(host, *file);
  bool closed = file->created ? close_created(host, *file, written && !fault)
                              : host_close(host, file->fd) == 0 && !fault && written;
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
  if (file != nullptr) {
    fd = file->can_read ? file->fd : -1;
    write_held(dos, *file);
    write_held_of_same_file(dos, *file);
    file->position = -1;
  }
  // A hole reads as zeros without the host filling its memory with them.
  int64_t position = file != nullptr && fd >= 0 && fault != kFaultFail && !data_throughout(*file)
                         ? dos.host->calls.lseek(fd, 0, SEEK_CUR)
                         : -1;
  if (position >= 0 && count > 0 && !holds_data(*dos.host, *file, position, position + count) &&
      dos.host->calls.lseek(fd, position + count, SEEK_SET) == position + count) {
    std::memset(buffer, 0, count);
    moved = count;
    return true;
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
  struct stat link;
  Beneath at;
  // A file the layer holds open (the source of a copy) is not deleted, as under DOS's file sharing.
  if (!reach_beneath(host, target.drive, target.host, at) ||
      host.calls.fstatat(at.dir, at.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(link.st_mode) ||
      is_device(link) || held_open(host, link))
    return false;
  if (!S_ISLNK(link.st_mode)) {
    if (read_only_in(host, at.dir, at.name, link)) return false;
  } else {
    // A link is judged by what it leads to, where that is on the drive.
    Beneath to;
    if (reach_beneath(host, target.drive, target.host, to, true) && to.looked == 0 &&
        (S_ISDIR(to.st.st_mode) || is_device(to.st) || read_only_in(host, to.dir, to.name, to.st)))
      return false;
  }
  if (host_unlinkat(host, at.dir, at.name.c_str(), 0) != 0) return false;
  if (S_ISLNK(link.st_mode)) forget_checked(host.names);  // it may have been on a way walked
  note_entry_removed(host.names, at.dir, at.name);
  if (S_ISREG(link.st_mode)) charge_free_space(host, target.drive, -link.st_size);
  return true;
}

bool dos_get_attributes(DosServices& dos, const char* path, uint8_t& attributes) {
  if (dos_enter(dos, DosCall::get_attributes)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  Beneath at;
  if (!resolve_dos_path(host, path, target)) return false;
  apply_created_name(host, target);
  // The entry as it is reached beneath the drive's root, links followed while they stay on it.
  if (!target.found || target.names.empty() || names_dots(target) ||
      !reach_beneath(host, target.drive, target.host, at, true) || at.looked != 0)
    return false;
  attributes = read_attributes_in(host, at.dir, at.name, at.st, target.host_name[0] == '.');
  return true;
}

bool dos_set_attributes(DosServices& dos, const char* path, uint8_t attributes) {
  if (dos_enter(dos, DosCall::set_attributes)) return false;
  DosHost& host = *dos.host;
  DosPath target;
  if (!resolve_changeable(host, path, target)) return false;
  apply_created_name(host, target);
  PinnedEntry entry;
  if (!target.found || !pin_entry(host, target.drive, target.host, entry) ||
      !(S_ISREG(entry.st.st_mode) || S_ISDIR(entry.st.st_mode)))
    return false;  // DOS gives devices, FIFOs and sockets no attributes
  if (held_open(host, entry.st)) return false;  // the source of a copy keeps its attributes while it is read
  std::string copied;
  bool after_copy = (attributes & kAttrArchive) == 0 && take_copied_record(host, target.host, copied);
  return write_attributes(host, entry.path, attributes & 0x27, target.host_name[0] == '.', after_copy ? &copied : nullptr);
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
