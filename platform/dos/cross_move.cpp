#include "platform/dos/cross_move.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/dos/extended_attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/host.h"
#include "platform/dos/replace.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

// Removes the entry at `path` if it is still the one made as `made`: another
// program may have put another there meanwhile.
void remove_made(DosHost& host, const Beneath& entry, const struct stat& made) {
  struct stat st;
  if (host.calls.fstatat(entry.dir, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == made.st_dev &&
      st.st_ino == made.st_ino)
    host_unlinkat(host, entry.dir, entry.name.c_str(), 0);
}

bool write_all(DosServices& dos, int fd, const char* bytes, size_t count) {
  if (dos_fault(dos, DosCall::write)) return false;
  while (count > 0) {
    ssize_t n = dos.host->calls.write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a full file system
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

enum class Copied { kWhole, kFailed, kBreak };

// The bytes, block by block, telling the caller how far the copy has come and
// offering the console the screen; a Ctrl-C between two blocks stops it. The
// source's holes stay holes: only its data is read and written, and the target
// is given the source's size at the end.
Copied copy_bytes(DosServices& dos, int in, int out, uint64_t size) {
  const HostCalls& calls = dos.host->calls;
  std::vector<char> buffer(kBlock);
  off_t at = 0, hole = 0;  // the copy has come to `at`; data goes on to `hole`
  for (;;) {
    if (dos_break_pending(dos)) return Copied::kBreak;
    if (dos_fault(dos, DosCall::read)) return Copied::kFailed;
    if (at >= hole) {
      off_t data = calls.lseek(in, at, SEEK_DATA);
      if (data < 0 && errno == ENXIO) break;  // nothing but a hole to the end
      hole = data >= 0 ? calls.lseek(in, data, SEEK_HOLE) : -1;
      if (hole <= data) hole = INT64_MAX;  // the host cannot tell: all is data
      // The look-ups moved the source's position: both files go on where the data does.
      if (data > at) {
        if (calls.lseek(out, data, SEEK_SET) != data) return Copied::kFailed;
        at = data;
      }
      if (calls.lseek(in, at, SEEK_SET) != at) return Copied::kFailed;
    }
    ssize_t n = calls.read(in, buffer.data(), static_cast<size_t>(std::min<off_t>(kBlock, hole - at)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Copied::kFailed;
    if (n == 0) break;
    if (!write_all(dos, out, buffer.data(), static_cast<size_t>(n))) return Copied::kFailed;
    at += n;
    if (dos.rename_progress) dos.rename_progress(static_cast<uint64_t>(at), size);
  }
  struct stat st;
  if (calls.fstat(in, &st) != 0) return Copied::kFailed;
  return st.st_size <= at || host_ftruncate(*dos.host, out, st.st_size) == 0 ? Copied::kWhole : Copied::kFailed;
}

// What the copy takes from its source beside the bytes. The owner goes first,
// since a change of owner clears the set-user and set-group bits and file
// capabilities; the times last, since every other change would touch them.
bool copy_details(DosHost& host, int in, int out, const struct stat& st) {
  if (host_fchown(host, out, st.st_uid, st.st_gid) != 0 && host_fchown(host, out, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // not permitted: the copy stays this user's, as any file it creates
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  return copy_extended_attributes(host, in, out, AttributesTaken::move) && host_fchmod(host, out, st.st_mode & 07777) == 0 &&
         host_futimens(host, out, times) == 0;
}

// The target is made apart from its name, as a create makes a file, and named
// only once it is whole and on disk: a kill leaves no partial file under it.
bool move_regular_file(DosServices& dos, const std::string& from, const struct stat& st, const std::string& to) {
  DosHost& host = *dos.host;
  Beneath source, place;
  if (!reach_host_path(host, from, source) || !reach_host_path(host, to, place)) return false;
  int in = host_openat(host, source.dir, source.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat opened, made;
  OpenFile target;
  if (host.calls.fstat(in, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino ||
      dos_fault(dos, DosCall::create) || open_created_file(host, to, nullptr, 0600, target) != MadeFile::apart) {
    host_close(host, in);
    return false;
  }
  Copied end = Copied::kFailed;
  if (host.calls.fstat(target.fd, &made) == 0) {
    target.device = made.st_dev;
    target.inode = made.st_ino;
    end = copy_bytes(dos, in, target.fd, static_cast<uint64_t>(st.st_size));
  }
  bool whole = end == Copied::kWhole && copy_details(host, in, target.fd, st);
  host_close(host, in);
  bool closing = !dos_fault(dos, DosCall::close);
  // The source goes only once the copy is on disk under its name.
  whole = close_created_file(host, target, whole && closing, true);
  if (whole && !dos_fault(dos, DosCall::delete_file) && host_unlinkat(host, source.dir, source.name.c_str(), 0) == 0)
    return true;
  if (whole) remove_made(host, place, made);
  if (end == Copied::kBreak) dos_break(dos);
  return false;
}

bool move_link(DosServices& dos, const std::string& from, const struct stat& st, const std::string& to) {
  DosHost& host = *dos.host;
  Beneath source, place;
  if (!reach_host_path(host, from, source) || !reach_host_path(host, to, place)) return false;
  const char* name = place.name.c_str();
  char text[PATH_MAX];
  ssize_t length = host.calls.readlinkat(source.dir, source.name.c_str(), text, sizeof text - 1);
  if (length < 0 || dos_fault(dos, DosCall::create)) return false;
  text[length] = '\0';
  struct stat made;
  if (host_symlinkat(host, text, place.dir, name) != 0) return false;
  if (host.calls.fstatat(place.dir, name, &made, AT_SYMLINK_NOFOLLOW) != 0) {
    host_unlinkat(host, place.dir, name, 0);
    return false;
  }
  if (host_fchownat(host, place.dir, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
    // not permitted: the link stays this user's
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  host_utimensat(host, place.dir, name, times, AT_SYMLINK_NOFOLLOW);
  if (!dos_fault(dos, DosCall::delete_file) && host_unlinkat(host, source.dir, source.name.c_str(), 0) == 0) return true;
  remove_made(host, place, made);
  return false;
}

}  // namespace

bool move_between_file_systems(DosServices& dos, const std::string& from, const struct stat& st, const std::string& to) {
  if (S_ISREG(st.st_mode)) return move_regular_file(dos, from, st, to);
  if (S_ISLNK(st.st_mode)) return move_link(dos, from, st, to);
  return false;
}
