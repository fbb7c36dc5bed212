#include "commands/copy_engine.h"

#include <cstdio>

#include "core/bounded_text.h"
#include "core/letters.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/sizes.h"

namespace {

constexpr int kWorkBuffer = 160;         // a full file name, and a line that holds one
constexpr uint32_t kLargestRead = 65535; // what one DOS read can move

// How a copy loop ended.
enum LoopEnd { kCopied, kReadFailed, kWriteFailed };

// What a file needs and what the disk has free, in the unit the header's
// "disk left:" figure counts. 64 bits throughout: host files and disks pass 4 GiB.
bool space_fits(uint64_t size, const DiskFree& disk) {
  uint64_t cluster = uint64_t{disk.sectors_per_cluster} * disk.bytes_per_sector;
  if (cluster == 0) return false;
  uint64_t rounded = (size + cluster - 1) & ~(cluster - 1);
  return rounded / figure_unit(cluster) <= clusters_in_units(disk.free_clusters, cluster);
}

using WorkText = BoundedText<kWorkBuffer>;

void show_with_name(Program& program, const char* text, const WorkText& name) {
  WorkText line;
  append_text(line, text, name.bytes);
  show_message(program, line.bytes);
}

// The copy buffer: the largest block the pool can hand out less its header, in
// whole 512-byte units, no more than one read moves; 0 when less than 512 bytes.
uint32_t copy_buffer_size(const MemoryPool& pool) {
  uint32_t largest = pool_largest_free(pool);
  if (largest <= 4) return 0;
  uint32_t usable = largest - 4 < kLargestRead ? largest - 4 : kLargestRead;
  return usable & ~uint32_t{511};
}

// 3Ch, and over a protected file the question whether to delete it, asked
// again while the file stays protected. On yes the file only loses its
// read-only bit: the create then replaces it as any file, once the copy is
// whole, so a copy that fails keeps it. `protected_attributes` are the ones it
// had, to be put back then; -1 when none were taken. False after
// "Cannot create " or a no. A cut name would name another file: it reaches no DOS call.
bool create_destination(Program& program, const WorkText& target, uint16_t& handle, int& protected_attributes) {
  DosServices& dos = program.dos;
  protected_attributes = -1;
  while (target.cut || !dos_create(dos, target.bytes, 0, handle)) {
    uint8_t attribute = 0;
    if (!target.cut && dos_find_first(dos, target.bytes, kAttrHidden | kAttrSystem))
      attribute = dos.transfer_area[kFindAttribute];
    if ((attribute & kAttrReadOnly) == 0) {
      show_with_name(program, "Cannot create ", target);
      return false;
    }
    WorkText question;
    append_text(question, target.bytes, " is protected. Delete it? ");
    if (!ask_yes_no(program, question.bytes)) return false;
    if (protected_attributes < 0) protected_attributes = attribute;
    dos_set_attributes(dos, target.bytes, attribute & ~kAttrReadOnly);
  }
  return true;
}

// Reads and writes block by block until a read of 0 bytes.
LoopEnd copy_blocks(Program& program, uint16_t in, uint16_t out, PoolRef buffer, uint32_t capacity,
                    const CopyProgress& progress) {
  int shown = -1;
  uint64_t copied = 0;
  show_percentage(program, progress, copied, shown);
  uint8_t* bytes = program.pool.data.data() + buffer;
  for (;;) {
    uint16_t got = 0, put = 0;
    if (!dos_read(program.dos, in, bytes, static_cast<uint16_t>(capacity), got)) return kReadFailed;
    if (got == 0) return kCopied;
    if (!dos_write(program.dos, out, bytes, got, put) || put != got) return kWriteFailed;
    copied += got;
    show_percentage(program, progress, copied, shown);
  }
}

}  // namespace

void show_percentage(Program& program, const CopyProgress& progress, uint64_t copied, int& shown) {
  if (progress.status == nullptr || progress.size < kProgressBytes) return;
  uint64_t percent = copied >= progress.size ? 100 : copied * 100 / progress.size;
  if (static_cast<int>(percent) == shown) return;
  shown = static_cast<int>(percent);
  char figure[8];
  std::snprintf(figure, sizeof figure, "%4d%%", shown);
  WorkText line;
  append_text(line, progress.status, figure);
  show_status(program, line.bytes);
}

bool check_space(Program& program, const char* destination, int index) {
  const DirEntry& entry = entry_at(program.pool, current_window_record(program).entries, index);
  char letter = destination[0];
  DiskFree disk;
  if (!dos_disk_free(program.dos, drive_number(letter), disk)) {
    show_message(program, "destination drive invalid");
    return false;
  }
  if (space_fits(entry.size.value(), disk)) return true;
  if (letter == 'A' || letter == 'B') {
    if (!ask_yes_no(program, "insufficient space, do you wish to change disk? (Y/N) ")) return false;
    show_message(program, "change disk now ");
    return true;
  }
  show_message(program, "insufficient disk space to continue");
  return false;
}

bool copy_file(Program& program, const char* source_dir, const char* file_name, uint16_t date, uint16_t time,
               const char* destination_dir, const CopyProgress& progress, bool commit) {
  DosServices& dos = program.dos;
  WorkText source, target;
  append_text(source, source_dir, file_name);
  append_text(target, destination_dir, file_name);

  uint16_t in = 0;
  if (source.cut || !dos_open(dos, source.bytes, 0, in)) {
    show_with_name(program, "Cannot open ", source);
    return false;
  }
  uint32_t capacity = copy_buffer_size(program.pool);
  // Each block is read into the buffer before it is written out: it needs no zeroing.
  PoolRef buffer = capacity == 0 ? 0 : pool_allocate(program.pool, capacity, false);
  if (buffer == 0) {
    dos_close(dos, in);
    show_message(program, "No memory left for copy buffer");
    return false;
  }
  uint16_t out = 0;
  int protected_attributes = -1;
  if (!create_destination(program, target, out, protected_attributes)) {
    if (protected_attributes >= 0) dos_set_attributes(dos, target.bytes, static_cast<uint8_t>(protected_attributes));
    dos_close(dos, in);
    pool_release(program.pool, buffer);
    return false;
  }

  LoopEnd end = copy_blocks(program, in, out, buffer, capacity, progress);
  // The source was read whole or not: its close has nothing to add.
  dos_close(dos, in);
  if (end == kCopied) dos_set_file_time(dos, out, time, date);
  // A commit that fails fails the close.
  if (end == kCopied && commit) dos_commit(dos, out);
  // The copy is in place only once its close succeeds; a close that fails is a failed write.
  bool closed = dos_close(dos, out);
  if (end == kCopied && closed) {
    pool_release(program.pool, buffer);
    return true;
  }
  dos_delete(dos, target.bytes);
  if (protected_attributes >= 0) dos_set_attributes(dos, target.bytes, static_cast<uint8_t>(protected_attributes));
  if (end == kReadFailed) show_with_name(program, "Error reading ", source);
  else show_with_name(program, "Error writing ", target);
  pool_release(program.pool, buffer);
  return false;
}
