#include "commands/backup.h"

#include "commands/copy.h"
#include "commands/marks.h"
#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"

namespace {

// Copies each file with the archive bit, first to last, and clears the bit on
// each one copied, so that a Backup stopped part way can simply run again.
void back_up_entries(Program& program, const char* destination) {
  PoolRef table = current_window_record(program).entries;
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, table, i);
    if ((entry.attribute & kAttrArchive) == 0) continue;
    EntryCopy copied = copy_entry(program, i, destination, "Backing up ");
    if (copied == EntryCopy::kNoSpace) return;
    if (copied == EntryCopy::kFailed) {
      show_message(program, "Backup operation aborted");
      return;
    }
    store_entry_attribute(program, entry, entry.attribute & ~kAttrArchive);
  }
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
