// 40h, write to a handle, in its parts: the free space a counted disk has
// left, the archive bit, the holes of a copy's source left unwritten, the bytes
// held for larger host writes (held_writes.cpp) and the host's write loop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos/attributes.h"
#include "platform/dos/holes.h"
#include "platform/dos/host.h"

namespace {

// The host's writes of `count` bytes, as far as they go: a full disk moves
// fewer, which DOS reports as the bytes moved.
size_t write_loop(DosServices& dos, int fd, const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = dos.host->calls.write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR && !dos.console->break_requested()) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// The bytes of a write at `position` that fall inside the file's `size`: they
// take no new space.
int64_t bytes_in_place(int64_t wanted, int64_t size, int64_t position) {
  return std::max<int64_t>(0, std::min<int64_t>(wanted, size - position));
}

// The first write of a file shows its archive bit again.
void mark_written(DosHost& host, OpenFile& file) {
  if (!file.written) set_archive(host, file.fd);
  file.written = true;
}

bool all_zero(const void* buffer, size_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// A copy leaves its source's holes unwritten: a block of zeros read from a
// hole of the source (a block of zeros elsewhere is written) only moves the
// file position past it, and the close gives the file its full size. A copy is
// written from its start to its end, so the block lies past the file's end;
// the source's position is just past the block it was read from.
bool skip_hole(DosServices& dos, OpenFile& file, const void* buffer, size_t count) {
  DosHost& host = *dos.host;
  OpenFile* source = file.source != 0 ? open_file(host, file.source) : nullptr;
  if (source == nullptr || count == 0 || data_throughout(*source)) return false;
  int64_t end = host.calls.lseek(source->fd, 0, SEEK_CUR);
  int64_t start = end - static_cast<int64_t>(count);
  if (start < 0 || holds_data(host, *source, start, end) || !all_zero(buffer, count)) return false;
  if (!write_held(dos, file)) return false;
  off_t position = host.calls.lseek(file.fd, static_cast<off_t>(count), SEEK_CUR);
  file.position = position;
  if (position < 0) return false;
  file.size_due = position;
  return true;
}

// 40h on a file: the bytes `count` asked for, of which `wanted` may go.
bool write_file(DosServices& dos, OpenFile& file, const void* buffer, uint16_t count, size_t wanted, uint16_t& moved) {
  DosHost& host = *dos.host;
  // Only a disk of fixed free space counts what writes add (two more host calls a write).
  const Drive& drive = host.drives[file.drive];
  bool counted = drive.mount.fixed_free;
  struct stat before;
  int64_t position = 0;
  if (counted && (host.calls.fstat(file.fd, &before) != 0 || (position = host.calls.lseek(file.fd, 0, SEEK_CUR)) < 0)) {
    file.spoiled = true;
    return false;
  }
  mark_written(host, file);
  if (file.created && skip_hole(dos, file, buffer, wanted)) {
    moved = static_cast<uint16_t>(wanted);
    if (moved != count) file.spoiled = true;
    return true;
  }
  int64_t in_place = counted ? bytes_in_place(static_cast<int64_t>(wanted), before.st_size, position) : 0;
  if (counted) {
    // Only so many bytes may grow the file.
    wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wanted), in_place + std::max<int64_t>(drive.free_left, 0)));
  } else {
    write_held_of_same_file(dos, file);
    int64_t taken = hold_write(dos, file, buffer, wanted);
    if (taken >= 0) {
      moved = static_cast<uint16_t>(taken);
      if (moved != count) file.spoiled = true;
      return true;
    }
  }
  size_t done = write_loop(dos, file.fd, buffer, wanted);
  if (file.position >= 0) file.position += static_cast<int64_t>(done);
  moved = static_cast<uint16_t>(done);
  if (done != count) file.spoiled = true;
  // The bytes really written past the file's end; a hole left before them takes no space.
  if (counted) {
    int64_t added = static_cast<int64_t>(done) - std::min<int64_t>(static_cast<int64_t>(done), in_place);
    charge_free_space(host, file.drive, added);
    file.charged += added;
  }
  return true;
}

}  // namespace

void charge_free_space(DosHost& host, int drive, int64_t bytes) {
  Drive& d = host.drives[drive];
  if (d.mount.fixed_free) d.free_left -= bytes;
}

bool end_holes(DosHost& host, OpenFile& file) {
  struct stat st;
  if (file.size_due == 0 || (host.calls.fstat(file.fd, &st) == 0 && st.st_size >= file.size_due)) return true;
  return host_ftruncate(host, file.fd, file.size_due) == 0;
}

bool dos_write(DosServices& dos, uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved) {
  FaultEffect fault = dos_enter(dos, handle < kFirstFileHandle ? DosCall::standard_handle : DosCall::write);
  moved = 0;
  size_t wanted = fault == kFaultShort ? count / 2 : count;
  OpenFile* file = open_file(*dos.host, handle);
  if (file == nullptr) {
    if ((handle != 1 && handle != 2) || fault == kFaultFail) return false;
    moved = static_cast<uint16_t>(write_loop(dos, handle, buffer, wanted));
    return true;
  }
  if (fault == kFaultFail || !file->can_write) {
    file->spoiled = true;
    return false;
  }
  return write_file(dos, *file, buffer, count, wanted, moved);
}
