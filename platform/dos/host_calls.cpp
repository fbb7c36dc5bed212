/*
 * Supplies the table of Linux calls the DOS layer works through, and wrappers that put a counting
 * and fault-injecting step in front of part of them. A wrapper picks the kind its call is counted
 * under and hands the paths and the call itself to `door`, which steps the fault slots of the
 * DosHost, makes the call through `host.calls` or fails it, and records a failure. Callers see the
 * system convention either way: a negative result with errno set. A call made directly on
 * `host.calls`, as the hole search does with lseek, is neither counted nor recorded.
 */
#include "platform/dos/host_calls.h"

#include <stdio.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/host.h"

#ifndef SYS_getxattrat
#define SYS_getxattrat 464  // Linux 6.13's number, the same on every architecture but alpha
#endif

namespace {

// The kernel's argument record of getxattrat.
struct XattrArgs {
  // The user-space address as an integer of fixed width, so that the record has one layout for
  // 32-bit and 64-bit processes.
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// Designated initializers must keep the order in which HostCalls declares its fields, so a new
// entry goes at the matching place here.
const HostCalls kSystemCalls = {
    .openat = [](int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); },
    .openat2 = [](int dir, const char* path, int flags, unsigned long long resolve) {
      // Zeroed because the kernel checks the whole record. `mode` stays 0, so a file created
      // through this entry would get no permission bits; it suits opens of what exists already.
      struct open_how how = {};
      how.flags = static_cast<uint64_t>(flags);
      how.resolve = resolve;
      // `syscall` turns a kernel error into -1 and errno, so a kernel without openat2 shows up to
      // the caller as ENOSYS.
      return static_cast<int>(syscall(SYS_openat2, dir, path, &how, sizeof how));
    },
    .mkostemp = [](char* path_template, int flags) { return ::mkostemp(path_template, flags); },
    .close = [](int fd) { return ::close(fd); },
    .fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); },
    .fstatat = [](int dir, const char* path, struct stat* st, int flags) { return ::fstatat(dir, path, st, flags); },
    .statx = [](int dir, const char* path, int flags, unsigned mask,
                struct statx* sx) { return ::statx(dir, path, flags, mask, sx); },
    .faccessat = [](int dir, const char* path, int mode, int flags) { return ::faccessat(dir, path, mode, flags); },
    .statvfs = [](const char* path, struct statvfs* fs) { return ::statvfs(path, fs); },
    .realpath = [](const char* path, char* resolved) { return ::realpath(path, resolved); },
    .readlinkat = [](int dir, const char* path, char* buffer,
                     size_t size) { return ::readlinkat(dir, path, buffer, size); },
    .fdopendir = [](int fd) { return ::fdopendir(fd); },
    .readdir = [](DIR* dir) { return ::readdir(dir); },
    .closedir = [](DIR* dir) { return ::closedir(dir); },
    .read = [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    .write = [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    .lseek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); },
    .linkat = [](int from_dir, const char* from, int to_dir, const char* to,
                 int flags) { return ::linkat(from_dir, from, to_dir, to, flags); },
    .renameat2 = [](int from_dir, const char* from, int to_dir, const char* to,
                    unsigned flags) { return ::renameat2(from_dir, from, to_dir, to, flags); },
    .unlinkat = [](int dir, const char* path, int flags) { return ::unlinkat(dir, path, flags); },
    .mkdirat = [](int dir, const char* path, mode_t mode) { return ::mkdirat(dir, path, mode); },
    .symlinkat = [](const char* target, int dir, const char* path) { return ::symlinkat(target, dir, path); },
    .fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    .fchmodat = [](int dir, const char* path, mode_t mode, int flags) { return ::fchmodat(dir, path, mode, flags); },
    .fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    .fchownat = [](int dir, const char* path, uid_t owner, gid_t group,
                   int flags) { return ::fchownat(dir, path, owner, group, flags); },
    .futimens = [](int fd, const struct timespec times[2]) { return ::futimens(fd, times); },
    .utimensat = [](int dir, const char* path, const struct timespec times[2],
                    int flags) { return ::utimensat(dir, path, times, flags); },
    .getxattr = [](const char* path, const char* name, void* value,
                   size_t size) { return ::getxattr(path, name, value, size); },
    .getxattrat =
        [](int dir, const char* path, const char* name, void* value, size_t size) {
          XattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
          // With AT_SYMLINK_NOFOLLOW a symbolic link's own attribute is read, not that of the file
          // it leads to, unlike the getxattr entry, which follows links.
          return static_cast<ssize_t>(syscall(SYS_getxattrat, dir, path, AT_SYMLINK_NOFOLLOW, name, &args, sizeof args));
        },
    .setxattr = [](const char* path, const char* name, const void* value, size_t size,
                   int flags) { return ::setxattr(path, name, value, size, flags); },
    .removexattr = [](const char* path, const char* name) { return ::removexattr(path, name); },
    .fgetxattr = [](int fd, const char* name, void* value, size_t size) { return ::fgetxattr(fd, name, value, size); },
    .fsetxattr = [](int fd, const char* name, const void* value, size_t size,
                    int flags) { return ::fsetxattr(fd, name, value, size, flags); },
    .fremovexattr = [](int fd, const char* name) { return ::fremovexattr(fd, name); },
    .flistxattr = [](int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); },
    .fallocate = [](int fd, int mode, off_t offset, off_t length) { return ::fallocate(fd, mode, offset, length); },
    .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
    .fsync = [](int fd) { return ::fsync(fd); },
    .fdatasync = [](int fd) { return ::fdatasync(fd); },
};

// Decides which kinds also step the `any_create` slot. An unnamed create is among them although it
// gives the file no name yet; the later link is then counted there as well, so such a file takes
// two counts.
bool makes_entry(HostCall kind) {
  return kind == HostCall::create || kind == HostCall::unnamed_create || kind == HostCall::link ||
         kind == HostCall::make_directory || kind == HostCall::symlink;
}

// What a call names: a path relative to a directory descriptor (AT_FDCWD for
// the current directory), or with no path the descriptor itself; a second
// path for a link or rename.
struct Named {
  // The descriptor the call acts on when `path` is null, otherwise the directory that `path` is
  // relative to. `Named{fd}` is therefore the form for calls such as close and fsync.
  int dir;
  const char* path = nullptr;
  int to_dir = AT_FDCWD;
  const char* to = nullptr;
};

// Every counted call passes here: counted under its kind, `any` and, when it
// makes an entry, `any_create`; then failed as a fault due says, or made. A
// failure is kept with the DOS call it was made for (host_failure.cpp).
template <typename Call>
auto door(DosHost& host, HostCall kind, const char* name, const Named& named, Call call) {
  HostFaults& faults = host.host_faults;
  int error = 0;
  // All the slots that apply are stepped even after one was due, so the counts do not depend on
  // which faults are armed. When two are due at one call the later slot's error wins: ENOSPC armed
  // for the kind and EIO for `any` give EIO.
  for (HostCall in : {kind, HostCall::any, HostCall::any_create}) {
    // Must come before `fault_due`, which counts as it asks: a close or rename may not move the
    // `any_create` count.
    if (in == HostCall::any_create && !makes_entry(kind)) continue;
    int at = static_cast<int>(in);
    if (!fault_due(faults.slots[at])) continue;
    faults.fired_in[at] = host.current_call;
    // An interrupt only leaves Ctrl-C waiting; `error` is not set by it, so the host call is still
    // made unless another slot fails it.
    if (faults.slots[at].armed.interrupt) faults.break_arrived = true;
    else error = faults.slots[at].armed.error;
  }
  // The path is read before a failing close, whose descriptor is gone after it.
  auto note = [&] {
    // Captures by reference, so `error` must already hold the failure's number when this runs.
    std::string path = host_path_named(host, named.dir, named.path);
    if (named.to != nullptr) path += " -> " + host_path_named(host, named.to_dir, named.to);
    note_host_failure(host, name, path, error);
  };
  // Takes the type the call returns, int or ssize_t, so that attribute sizes come through
  // unnarrowed and -1 has the right type.
  decltype(call()) result = -1;
  if (error != 0) {
    note();
    // Without this the descriptor would stay open after an injected failure, since callers do not
    // close again. Its own result is dropped, and errno is set only afterwards so that the armed
    // error is the one seen.
    if (kind == HostCall::close) call();  // a close that fails has closed all the same
    errno = error;
    return result;
  }
  result = call();
  // ENODATA passes back with errno untouched and leaves no record. This holds for a real answer
  // only: an ENODATA armed as a fault took the branch above and was noted.
  if (result < 0 && !(kind == HostCall::xattr && errno == ENODATA)) {  // no such attribute: an answer, not a failure
    // Saved and put back around `note`, whose path lookup and recording may make calls that change
    // errno.
    error = errno;
    note();
    errno = error;
  }
  return result;
}

HostCall open_kind(int flags) {
  // O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared; testing for a nonzero
  // overlap would count a plain directory open as an unnamed create.
  if ((flags & O_TMPFILE) == O_TMPFILE) return HostCall::unnamed_create;
  return (flags & O_CREAT) != 0 ? HostCall::create : HostCall::open;
}

}  // namespace

const HostCalls& system_host_calls() { return kSystemCalls; }

// The slot is relative to the calls already counted: after 3 calls of the kind, `nth` 2 makes the
// fifth one fail. An `nth` of 0 disarms the slot, and arming again replaces the fault that was
// there.
void dos_inject_host_fault(DosServices& dos, const HostFault& fault) {
  arm_fault(dos.host->host_faults.slots[static_cast<int>(fault.call)], fault);
}

// Includes calls that a fault kept from reaching the host, since counting comes before the
// decision to fail.
uint32_t dos_host_calls(const DosServices& dos, HostCall call) {
  return dos.host->host_faults.slots[static_cast<int>(call)].calls;
}

uint32_t dos_host_faults_fired(const DosServices& dos, HostCall call) {
  return dos.host->host_faults.slots[static_cast<int>(call)].fired;
}

// Meaningful only once `dos_host_faults_fired` is above 0 for the same slot; before that it is the
// zero-initialized value. A persistent fault overwrites it at each firing.
DosCall dos_host_fault_dos_call(const DosServices& dos, HostCall call) {
  return dos.host->host_faults.fired_in[static_cast<int>(call)];
}

// The flags alone decide the kind, so a fault for `create` fires at an O_CREAT open even when the
// file exists already.
int host_openat(DosHost& host, int dir, const char* path, int flags, mode_t mode) {
  return door(host, open_kind(flags), "openat", Named{dir, path},
              [&] { return host.calls.openat(dir, path, flags, mode); });
}

// An injected failure leaves the template as it was, because mkostemp, which fills in the name, is
// not run.
int host_mkostemp(DosHost& host, char* path_template, int flags) {
  return door(host, HostCall::create, "mkostemp", Named{AT_FDCWD, path_template},
              [&] { return host.calls.mkostemp(path_template, flags); });
}

int host_close(DosHost& host, int fd) {
  return door(host, HostCall::close, "close", Named{fd}, [&] { return host.calls.close(fd); });
}

int host_linkat(DosHost& host, int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return door(host, HostCall::link, "linkat", Named{from_dir, from, to_dir, to},
              [&] { return host.calls.linkat(from_dir, from, to_dir, to, flags); });
}

int host_renameat2(DosHost& host, int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  return door(host, HostCall::rename, "renameat2", Named{from_dir, from, to_dir, to},
              [&] { return host.calls.renameat2(from_dir, from, to_dir, to, flags); });
}

// One system call serves two kinds: AT_REMOVEDIR makes it a directory removal, so faults for
// deleting files and for removing directories can be armed apart.
int host_unlinkat(DosHost& host, int dir, const char* path, int flags) {
  HostCall kind = (flags & AT_REMOVEDIR) != 0 ? HostCall::remove_directory : HostCall::unlink;
  return door(host, kind, "unlinkat", Named{dir, path}, [&] { return host.calls.unlinkat(dir, path, flags); });
}

int host_mkdirat(DosHost& host, int dir, const char* path, mode_t mode) {
  return door(host, HostCall::make_directory, "mkdirat", Named{dir, path},
              [&] { return host.calls.mkdirat(dir, path, mode); });
}

// A failure is recorded with the link's own path; `target` is text stored in the link and is not
// looked up here.
int host_symlinkat(DosHost& host, const char* target, int dir, const char* path) {
  return door(host, HostCall::symlink, "symlinkat", Named{dir, path},
              [&] { return host.calls.symlinkat(target, dir, path); });
}

int host_fchmod(DosHost& host, int fd, mode_t mode) {
  return door(host, HostCall::set_mode, "fchmod", Named{fd}, [&] { return host.calls.fchmod(fd, mode); });
}

int host_fchmodat(DosHost& host, int dir, const char* path, mode_t mode, int flags) {
  return door(host, HostCall::set_mode, "fchmodat", Named{dir, path},
              [&] { return host.calls.fchmodat(dir, path, mode, flags); });
}

int host_fchown(DosHost& host, int fd, uid_t owner, gid_t group) {
  return door(host, HostCall::set_owner, "fchown", Named{fd}, [&] { return host.calls.fchown(fd, owner, group); });
}

int host_fchownat(DosHost& host, int dir, const char* path, uid_t owner, gid_t group, int flags) {
  return door(host, HostCall::set_owner, "fchownat", Named{dir, path},
              [&] { return host.calls.fchownat(dir, path, owner, group, flags); });
}

int host_futimens(DosHost& host, int fd, const struct timespec times[2]) {
  return door(host, HostCall::set_times, "futimens", Named{fd}, [&] { return host.calls.futimens(fd, times); });
}

int host_utimensat(DosHost& host, int dir, const char* path, const struct timespec times[2], int flags) {
  return door(host, HostCall::set_times, "utimensat", Named{dir, path},
              [&] { return host.calls.utimensat(dir, path, times, flags); });
}

// The path is taken from the current directory and symbolic links are followed, so the attribute
// lands on the file a link leads to.
int host_setxattr(DosHost& host, const char* path, const char* name, const void* value, size_t size, int flags) {
  return door(host, HostCall::xattr, "setxattr", Named{AT_FDCWD, path},
              [&] { return host.calls.setxattr(path, name, value, size, flags); });
}

int host_removexattr(DosHost& host, const char* path, const char* name) {
  return door(host, HostCall::xattr, "removexattr", Named{AT_FDCWD, path},
              [&] { return host.calls.removexattr(path, name); });
}

// A missing attribute gives -1 with ENODATA and no failure record, so a caller can probe for one
// without disturbing the last failure noted.
ssize_t host_fgetxattr(DosHost& host, int fd, const char* name, void* value, size_t size) {
  return door(host, HostCall::xattr, "fgetxattr", Named{fd},
              [&] { return host.calls.fgetxattr(fd, name, value, size); });
}

int host_fsetxattr(DosHost& host, int fd, const char* name, const void* value, size_t size, int flags) {
  return door(host, HostCall::xattr, "fsetxattr", Named{fd},
              [&] { return host.calls.fsetxattr(fd, name, value, size, flags); });
}

int host_fremovexattr(DosHost& host, int fd, const char* name) {
  return door(host, HostCall::xattr, "fremovexattr", Named{fd}, [&] { return host.calls.fremovexattr(fd, name); });
}

ssize_t host_flistxattr(DosHost& host, int fd, char* list, size_t size) {
  return door(host, HostCall::xattr, "flistxattr", Named{fd}, [&] { return host.calls.flistxattr(fd, list, size); });
}

// Counted under its own kind, so running out of room at a reservation can be tried separately from
// a failing `ftruncate`.
int host_fallocate(DosHost& host, int fd, int mode, off_t offset, off_t length) {
  return door(host, HostCall::allocate, "fallocate", Named{fd},
              [&] { return host.calls.fallocate(fd, mode, offset, length); });
}

int host_ftruncate(DosHost& host, int fd, off_t length) {
  return door(host, HostCall::truncate, "ftruncate", Named{fd}, [&] { return host.calls.ftruncate(fd, length); });
}

int host_fsync(DosHost& host, int fd) {
  return door(host, HostCall::sync, "fsync", Named{fd}, [&] { return host.calls.fsync(fd); });
}

// Shares the `sync` slot with `host_fsync`: a fault armed for the second sync fires at the second
// of either, in whatever order they come.
int host_fdatasync(DosHost& host, int fd) {
  return door(host, HostCall::sync, "fdatasync", Named{fd}, [&] { return host.calls.fdatasync(fd); });
}
