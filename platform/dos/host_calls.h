#pragma once
// The host calls of the DOS layer. Each machine (DosHost) holds one table of
// them: a test may put another function in a slot (a kernel without O_TMPFILE),
// and the calls that change something pass the fault door on their way
// (host_* below), counted by kind as the DOS calls are.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/dos.h"

struct DosHost;

/// One slot per host call, in its *at form where the host has one.
struct HostCalls {
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  /// openat2 with `resolve` as its RESOLVE_* flags: ENOSYS (or EPERM from a filter) where the kernel has none.
  int (*openat2)(int dir, const char* path, int flags, unsigned long long resolve);
  int (*mkostemp)(char* path_template, int flags);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir, const char* path, struct stat* st, int flags);
  int (*statx)(int dir, const char* path, int flags, unsigned mask, struct statx* sx);
  int (*faccessat)(int dir, const char* path, int mode, int flags);
  int (*statvfs)(const char* path, struct statvfs* fs);
  char* (*realpath)(const char* path, char* resolved);
  ssize_t (*readlinkat)(int dir, const char* path, char* buffer, size_t size);
  DIR* (*fdopendir)(int fd);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*mkdirat)(int dir, const char* path, mode_t mode);
  int (*symlinkat)(const char* target, int dir, const char* path);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchmodat)(int dir, const char* path, mode_t mode, int flags);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchownat)(int dir, const char* path, uid_t owner, gid_t group, int flags);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*utimensat)(int dir, const char* path, const struct timespec times[2], int flags);
  ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
  /// Linux 6.13's getxattrat, a link not followed (the entry was looked at as no link):
  /// ENOSYS (or EPERM from a filter) where the kernel has none.
  ssize_t (*getxattrat)(int dir, const char* path, const char* name, void* value, size_t size);
  int (*setxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
  int (*removexattr)(const char* path, const char* name);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*fremovexattr)(int fd, const char* name);
  ssize_t (*flistxattr)(int fd, char* list, size_t size);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
};

/// The host's own calls: what every machine's table starts as.
const HostCalls& system_host_calls();

// The calls that change something, or open or close, through the fault door:
// each counted under its kind (the kind of an open by its flags: O_TMPFILE,
// O_CREAT or neither). The others are made through the slots themselves,
// also from the threads that look at a listing's entries.
int host_openat(DosHost& host, int dir, const char* path, int flags, mode_t mode = 0);
int host_mkostemp(DosHost& host, char* path_template, int flags);
int host_close(DosHost& host, int fd);
int host_linkat(DosHost& host, int from_dir, const char* from, int to_dir, const char* to, int flags);
int host_renameat2(DosHost& host, int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
/// Under `remove_directory` with AT_REMOVEDIR, else `unlink`.
int host_unlinkat(DosHost& host, int dir, const char* path, int flags);
int host_mkdirat(DosHost& host, int dir, const char* path, mode_t mode);
int host_symlinkat(DosHost& host, const char* target, int dir, const char* path);
int host_fchmod(DosHost& host, int fd, mode_t mode);
int host_fchmodat(DosHost& host, int dir, const char* path, mode_t mode, int flags);
int host_fchown(DosHost& host, int fd, uid_t owner, gid_t group);
int host_fchownat(DosHost& host, int dir, const char* path, uid_t owner, gid_t group, int flags);
int host_futimens(DosHost& host, int fd, const struct timespec times[2]);
int host_utimensat(DosHost& host, int dir, const char* path, const struct timespec times[2], int flags);
int host_setxattr(DosHost& host, const char* path, const char* name, const void* value, size_t size, int flags);
int host_removexattr(DosHost& host, const char* path, const char* name);
ssize_t host_fgetxattr(DosHost& host, int fd, const char* name, void* value, size_t size);
int host_fsetxattr(DosHost& host, int fd, const char* name, const void* value, size_t size, int flags);
int host_fremovexattr(DosHost& host, int fd, const char* name);
ssize_t host_flistxattr(DosHost& host, int fd, char* list, size_t size);
int host_fallocate(DosHost& host, int fd, int mode, off_t offset, off_t length);
int host_ftruncate(DosHost& host, int fd, off_t length);
int host_fsync(DosHost& host, int fd);
int host_fdatasync(DosHost& host, int fd);

/// The host path a call names, for a failure's record: `path` when it is
/// absolute or relative to AT_FDCWD, else joined to where descriptor `dir`
/// leads; with no path, where descriptor `dir` leads.
std::string host_path_named(const DosHost& host, int dir, const char* path);
/// Keeps a failed host call as the machine's last failure, with the DOS call
/// in progress and the name it was given, and appends it to the trace file.
void note_host_failure(DosHost& host, const char* call, const std::string& host_path, int error);
