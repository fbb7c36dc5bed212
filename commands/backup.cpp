#include "commands/backup.h"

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

// Copies each file with the archive bit, first to last, and clears the bit on
// each one copied, so that a Backup stopped part way (by a failure or an Esc)
// can simply run again.
void back_up_entries(Program& program, const char* destination) {
  PoolRef table = current_window_record(program).entries;
  bool first = true;
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, table, i);
    take_attribute_from_disk(program, entry);
    if ((entry.attribute & kAttrArchive) == 0) continue;
    if (!first && !go_on_between_files(program)) {
      show_message(program, "Backup operation aborted");
      return;
    }
    first = false;
    EntryCopy copied = copy_entry(program, i, destination, "Backing up ");
    if (copied == EntryCopy::kNoSpace) return;
    if (copied == EntryCopy::kFailed) {
      show_message(program, "Backup operation aborted");
      return;
    }
    store_entry_attribute(program, entry, entry.attribute & ~kAttrArchive);
  }
  drop_typed_keys(program);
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
