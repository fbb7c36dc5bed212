// 68h commit file and 0Dh disk reset, and the directories that wait for 0Dh.
#include "platform/dos/syncs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/beneath.h"

bool sync_directory(DosHost& host, int dir_fd) {
  // Opened from the held descriptor itself: no path, and no magic link of /proc, is walked.
  int fd = host_openat(host, dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems sync directories with their files and refuse the call.
  bool synced = host_fsync(host, fd) == 0 || errno == EINVAL;
  host_close(host, fd);
  return synced;
}

bool wait_for_directory_sync(DosHost& host, const OpenFile& file) {
  struct stat st;
  if (host.calls.fstat(file.place->dir, &st) != 0) return sync_directory(host, file.place->dir);
  for (const WaitingDirectory& waiting : host.waiting_directories)
    if (waiting.device == st.st_dev && waiting.inode == st.st_ino) return true;
  host.waiting_directories.push_back({file.place, st.st_dev, st.st_ino});
  return true;
}

// A file 3Ch made is synced at its close, just before it gets its name: until
// then a power cut leaves nothing of it, so a sync now would only be repeated
// for the bytes written after it.
bool dos_commit(DosServices& dos, uint16_t handle) {
  bool fault = dos_enter(dos, DosCall::commit) != kNoFault;
  DosHost& host = *dos.host;
  OpenFile* file = open_file(host, handle);
  if (file == nullptr) return false;
  if (fault) {
    file->spoiled = true;
    return false;
  }
  if (file->created) {
    file->committed = true;
    return true;
  }
  return !host.sync || host_fdatasync(host, file->fd) == 0;
}

bool dos_disk_reset(DosServices& dos) {
  bool fault = dos_enter(dos, DosCall::disk_reset) != kNoFault;
  DosHost& host = *dos.host;
  std::vector<WaitingDirectory> waiting;
  waiting.swap(host.waiting_directories);
  if (fault) return false;
  bool synced = true;
  for (const WaitingDirectory& directory : waiting)
    synced = sync_directory(host, directory.place->dir) && synced;
  return synced;
}
