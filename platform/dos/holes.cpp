/*
 * Answers whether a byte range of an open file holds data. The file remembers one extent, which
 * serves ranges lying wholly inside it; another range asks the host and replaces the extent. An
 * extent from 0 to INT64_MAX marked as data stands for a file with no holes to look for.
 */
#include "platform/dos/holes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool covered(const OpenFile& file, int64_t start, int64_t end) {
  return start >= file.extent_from && end <= file.extent_to;
}

}  // namespace

void note_allocated_throughout(OpenFile& file, const struct stat& st) {
  if (static_cast<int64_t>(st.st_blocks) * 512 < st.st_size) return;
  file.extent_from = 0;
  file.extent_to = INT64_MAX;
  file.extent_data = true;
}

bool data_throughout(const OpenFile& file) {
  return file.extent_data && file.extent_from == 0 && file.extent_to == INT64_MAX;
}

bool holds_data(DosHost& host, OpenFile& file, int64_t start, int64_t end) {
  if (covered(file, start, end)) return file.extent_data;
  const HostCalls& calls = host.calls;
  off_t position = calls.lseek(file.fd, 0, SEEK_CUR);
  off_t data = calls.lseek(file.fd, start, SEEK_DATA);
  int error = errno;
  struct stat st;
  if (data >= 0 && data < end) {
    off_t hole = calls.lseek(file.fd, data, SEEK_HOLE);
    file.extent_from = data;
    file.extent_to = hole > data ? hole : end;
    file.extent_data = true;
  } else if (data >= 0 || (error == ENXIO && calls.fstat(file.fd, &st) == 0)) {
    // A hole up to the next data, or up to the end of the file.
    file.extent_from = start;
    // With no data from start on, the hole ends at the file's size: start 4096 and size 8192 give
    // [4096, 8192), so a range ending at 10000 is not covered and counts as data.
    file.extent_to = data >= 0 ? data : std::max<int64_t>(start, st.st_size);
    file.extent_data = false;
  } else {
    file.extent_from = 0;
    file.extent_to = INT64_MAX;
    file.extent_data = true;
  }
  calls.lseek(file.fd, position, SEEK_SET);
  return !covered(file, start, end) || file.extent_data;
}
