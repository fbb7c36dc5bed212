#include "commands/backup.h"

#include <functional>

#include "commands/between_files.h"
#include "commands/copy.h"
#include "commands/marks.h"
#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"

namespace {

// The entry's attribute byte as the disk holds it now (DOS 4300h), so that a
// file another program changed since the listing is backed up, and a bit it
// set meanwhile is not undone when the archive bit is cleared. When 4300h
// fails the entry keeps the byte of its listing (and its copy then fails).
void take_attribute_from_disk(Program& program, DirEntry& entry) {
  BoundedText<kFullName> path;
  uint8_t on_disk = 0;
  if (!full_entry_name(path_text(program.pool, current_window_record(program).path), entry, path) ||
      !dos_get_attributes(program.dos, path.bytes, on_disk))
    return;
  entry.attribute = on_disk;
}

// Copies are cleared in batches of at most this many, or of as many as pass
// this many bytes: a batch costs one 0Dh, and a power cut before it has its
// copies made again at the next Backup.
constexpr int kBatchFiles = 100;
constexpr uint64_t kBatchBytes = 64u << 20;

// Entries whose copies are made, their archive bits still set.
struct Batch {
  int entries[kBatchFiles];
  int count = 0;
  uint64_t bytes = 0;
};

// The batch's copies reach the disk under their names (0Dh) before any of its
// archive bits is cleared, so that a power cut never finds a bit cleared whose
// copy is not on disk. A flush that fails clears none of them: they are backed
// up again next time. Each entry's attributes are read from the disk again,
// so that a bit another program set since its copy stays set.
bool clear_batch(Program& program, Batch& batch) {
  bool flushed = dos_disk_reset(program.dos);
  for (int k = 0; flushed && k < batch.count; ++k) {
    DirEntry& entry = entry_at(program.pool, current_window_record(program).entries, batch.entries[k]);
    take_attribute_from_disk(program, entry);
    store_entry_attribute(program, entry, entry.attribute & ~kAttrArchive);
  }
  batch.count = 0;
  batch.bytes = 0;
  return flushed;
}

// The program's Ctrl-C steps for the duration of a scope.
struct BreakStepsFor {
  DosServices& dos;
  BreakStepsFor(DosServices& services, std::function<void()> steps) : dos(services) { dos.break_steps = std::move(steps); }
  ~BreakStepsFor() { dos.break_steps = nullptr; }
};

// Copies each file with the archive bit, first to last, and clears the bit on
// each one copied, so that a Backup stopped part way (by a failure, an Esc or
// Ctrl-C) can simply run again; every stop clears the bits of the copies made
// before it.
void back_up_entries(Program& program, const char* destination) {
  PoolRef table = current_window_record(program).entries;
  Batch batch;
  BreakStepsFor clear_on_break(program.dos, [&] { clear_batch(program, batch); });
  bool first = true, aborted = false, ended = false;
  for (int i = 1; !aborted && !ended && table_slot(program.pool, table, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, table, i);
    take_attribute_from_disk(program, entry);
    if ((entry.attribute & kAttrArchive) == 0) continue;
    if (!first && !go_on_between_files(program)) {
      aborted = true;
      break;
    }
    first = false;
    EntryCopy copied = copy_entry(program, i, destination, "Backing up ", true);
    ended = copied == EntryCopy::kNoSpace;
    aborted = copied == EntryCopy::kFailed;
    if (copied == EntryCopy::kCopied) {
      batch.entries[batch.count++] = i;
      batch.bytes += entry_at(program.pool, table, i).size.value();
    }
    bool full = batch.count == kBatchFiles || batch.bytes >= kBatchBytes;
    if (full && !clear_batch(program, batch)) aborted = true;
  }
  if (!clear_batch(program, batch)) aborted = true;
  if (aborted) show_message(program, "Backup operation aborted");
  else if (!ended) drop_typed_keys(program);
}

}  // namespace

void backup_command(Program& program) {
  BoundedText<160> question;
  append_text(question, "Backup ", path_text(program.pool, current_window_record(program).path), " to ");
  BoundedText<kPathBlock> destination;
  if (!choose_destination(program, question.bytes, destination)) return;
  back_up_entries(program, destination.bytes);
  reload_other_window(program, destination.bytes);
}
