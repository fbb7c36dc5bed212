// 40h's bytes held for the host: host writes of at most 64 KB that end inside a
// page move a large file at about two thirds of a host copy's pace; aligned
// 128 KiB writes into blocks allocated ahead keep up with it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/host.h"

namespace {

constexpr int64_t kHeldBlock = 128 * 1024;    // one host write, at an offset that is a multiple of it
constexpr int64_t kReserveStep = 1024 * 1024;  // blocks are allocated this far ahead at a time

bool write_fully(const DosHost& host, int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = host.calls.write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the held bytes alone, leaving the blocks allocated past the end; the
// fault door may fail the host write, as an I/O error at the disk would.
bool send_held(DosServices& dos, OpenFile& file) {
  bool sent = dos_fault(dos, DosCall::held_write) == kNoFault && write_fully(*dos.host, file.fd, file.held.data(), file.held.size());
  file.position = sent ? file.held_at + static_cast<int64_t>(file.held.size()) : -1;
  file.held.clear();
  if (!sent) file.spoiled = file.held_lost = true;
  return sent;
}

// Blocks for the bytes up to `end`; false when the file system has none to
// give or the bytes pass the file size limit.
bool reserve_to(DosHost& host, OpenFile& file, int64_t from, int64_t end) {
  if (end <= file.reserved) return true;
  int64_t start = std::max(from, file.reserved);
  int64_t to = (end + kReserveStep - 1) / kReserveStep * kReserveStep;
  // A copy's blocks stop at its source's size: none are left to give back.
  if (file.copied_size >= end && file.copied_size < to) to = file.copied_size;
  // Nor do they reach into a hole of its source, which the copy leaves unwritten.
  const OpenFile* source = file.source != 0 ? open_file(host, file.source) : nullptr;
  if (source != nullptr && source->extent_data && source->extent_to >= end && source->extent_to < to)
    to = source->extent_to;
  // The file size limit refuses bytes at the host's write, as a full disk does.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    int64_t most = static_cast<int64_t>(limit.rlim_cur);
    if (end > most) return false;
    if (to > most) to = most;
  }
  // Set even when the allocation fails, which may have allocated part of the
  // range: the close then gives back whatever was allocated past the end.
  file.reserved = to;
  return host_fallocate(host, file.fd, FALLOC_FL_KEEP_SIZE, start, to - start) == 0;
}

}  // namespace

int64_t hold_write(DosServices& dos, OpenFile& file, const void* buffer, size_t count) {
  if (file.write_through) return -1;
  // Held bytes go to the host's file position, which they all follow.
  if (file.held.empty() && file.position < 0) file.position = dos.host->calls.lseek(file.fd, 0, SEEK_CUR);
  if (file.held.empty()) file.held_at = file.position;
  int64_t position = file.held_at + static_cast<int64_t>(file.held.size());
  if (position < kHeldBlock) return -1;  // small files are written as they come
  if (!reserve_to(*dos.host, file, position, position + static_cast<int64_t>(count))) {
    file.write_through = true;
    return write_held(dos, file) ? -1 : 0;
  }
  if (file.held.capacity() == 0) {
    file.held.swap(dos.host->spare_held);
    file.held.reserve(kHeldBlock);
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  size_t left = count;
  while (left > 0) {
    size_t room = static_cast<size_t>(kHeldBlock - position % kHeldBlock);
    size_t take = room < left ? room : left;
    if (file.held.empty()) file.held_at = position;
    file.held.insert(file.held.end(), bytes, bytes + take);
    bytes += take;
    left -= take;
    position += static_cast<int64_t>(take);
    if (position % kHeldBlock == 0 && !send_held(dos, file)) return 0;
  }
  return static_cast<int64_t>(count);
}

bool write_held(DosServices& dos, OpenFile& file) {
  bool sent = file.held.empty() || send_held(dos, file);
  struct stat st;
  DosHost& host = *dos.host;
  if (file.reserved > 0 && host.calls.fstat(file.fd, &st) == 0) {
    // A file cut shorter gives back every block past its new end on every file
    // system, where a truncate to its own size may change nothing: one byte
    // longer, then its own size again.
    if (file.reserved <= st.st_size ||
        (host_ftruncate(host, file.fd, st.st_size + 1) == 0 && host_ftruncate(host, file.fd, st.st_size) == 0))
      file.reserved = 0;
  }
  return sent;
}

void write_held_of_same_file(DosServices& dos, const OpenFile& file) {
  for (OpenFile& other : dos.host->files)
    if (&other != &file && other.fd >= 0 && other.device == file.device && other.inode == file.inode)
      write_held(dos, other);
}

void write_all_held(DosServices& dos) {
  for (OpenFile& file : dos.host->files)
    if (file.fd >= 0) write_held(dos, file);
}

void keep_held_buffer(DosHost& host, OpenFile& file) {
  if (file.held.capacity() <= host.spare_held.capacity()) return;
  file.held.clear();
  host.spare_held.swap(file.held);
}
