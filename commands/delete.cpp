#include "commands/delete.h"

#include <cstdio>

#include "commands/between_files.h"
#include "commands/scope.h"
#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/header.h"
#include "windows/display.h"

namespace {

constexpr int kLine = 160;  // a question with a full name in it

bool is_directory(const DirEntry& entry) { return (entry.attribute & kAttrDirectory) != 0; }

// DOS 41h or 3Ah on an entry of the current window. A full name that does not
// fit would name another entry: it reaches no DOS call and fails.
bool remove_from_disk(Program& program, const DirEntry& entry) {
  BoundedText<kFullName> name;
  if (!full_entry_name(path_text(program.pool, current_window_record(program).path), entry, name)) return false;
  return is_directory(entry) ? dos_remove_directory(program.dos, name.bytes) : dos_delete(program.dos, name.bytes);
}

// An entry deleted from the disk by a loop over many, taken out of the table
// when the loop ends: one pass then, where a removal at each deletion would
// move every later slot each time. The list is not drawn meanwhile.
constexpr uint16_t kDeleted = 0;

// Takes the entries the loop deleted out of the table, the others keeping their order.
void remove_deleted_entries(Program& program, PoolRef table) {
  int kept = 1;
  int i = 1;
  for (; table_slot(program.pool, table, i) != 0; ++i) {
    PoolRef slot = table_slot(program.pool, table, i);
    if (pool_record<DirEntry>(program.pool, slot).display_attribute == kDeleted) pool_release(program.pool, slot);
    else set_table_slot(program.pool, table, kept++, slot);
  }
  while (kept < i) set_table_slot(program.pool, table, kept++, 0);
}

// Marked entries or all files, first to last, until the user declines to go
// on after an Esc.
void delete_entries(Program& program, uint8_t scope) {
  PoolRef table = current_window_record(program).entries;
  bool first = true;
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, table, i);
    if (scope == kCmdMarkedEntries && entry.display_attribute != kMarked) continue;
    if (scope == kCmdAll && is_directory(entry)) {
      show_status(program, " ");
      continue;
    }
    if (!first && !go_on_between_files(program)) break;
    first = false;
    BoundedText<16> name = short_entry_name(entry);
    BoundedText<kLine> text;
    append_text(text, "Deleting ", name.bytes);
    show_status(program, text.bytes);
    if (remove_from_disk(program, entry)) {
      forget_entry_totals(program, table, entry);
      entry.display_attribute = kDeleted;
      continue;
    }
    BoundedText<kLine> refusal;
    append_text(refusal, "Can't delete ", name.bytes);
    show_message(program, refusal.bytes);
  }
  drop_typed_keys(program);
  remove_deleted_entries(program, table);
  refresh_window_header(program);
  draw_window(program, table, 1);
}

// After the entry under the cursor went: the cursor bar stays at its index and
// row, or, when that was the last entry, goes onto the new last entry one row
// up (row 0 stays row 0); an emptied list shows its bar on row 0.
void redraw_after_removal(Program& program) {
  DirWindow& window = current_window_record(program);
  int index = window.cursor_index;
  int row = window.cursor_row;
  int left = count_entries(program.pool, window.entries);
  if (index > left) {
    index = left > 0 ? left : 1;
    row = left > 0 && row > 0 ? row - 1 : 0;
  }
  refresh_window_header(program);
  draw_window(program, window.entries, index, row);
}

void delete_current_entry(Program& program) {
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return;  // an empty window has nothing to delete
  BoundedText<kFullName> name;
  full_entry_name(path_text(program.pool, current_window_record(program).path), *entry, name);
  BoundedText<kLine> question;
  append_text(question, "Delete ", name.bytes, is_directory(*entry) ? " Directory ? " : " ? ");
  if (!ask_yes_no(program, question.bytes)) return;
  if (!remove_from_disk(program, *entry)) {
    show_message(program, is_directory(*entry) ? "Sorry, this directory must contain files..."
                                               : "Sorry, this one will not go...");
    return;
  }
  DirWindow& window = current_window_record(program);
  remove_entry(program, window.entries, window.cursor_index);
  redraw_after_removal(program);
}

}  // namespace

void delete_command(Program& program) {
  uint8_t scope = choose_scope(program, ScopeVariant::kDelete);
  if (scope == kCmdEnd) return;
  if (scope == kCmdCurrentEntry) {
    delete_current_entry(program);
    return;
  }
  const DirWindow& window = current_window_record(program);
  const char* directory = path_text(program.pool, window.path);
  BoundedText<kLine> question;
  if (scope == kCmdMarkedEntries) {
    char count[16];
    std::snprintf(count, sizeof count, "%4d", count_with_display(program.pool, window.entries, kMarked));
    append_text(question, "Delete", count, " marked items from ", directory, " ? ");
  } else {
    append_text(question, "Delete ALL items from ", directory, " ? ");
  }
  if (!ask_yes_no(program, question.bytes)) return;
  delete_entries(program, scope);
}

void remove_entry(Program& program, PoolRef table, int index) {
  forget_entry_totals(program, table, entry_at(program.pool, table, index));
  pool_release(program.pool, table_slot(program.pool, table, index));
  for (int i = index; table_slot(program.pool, table, i) != 0; ++i)
    set_table_slot(program.pool, table, i, table_slot(program.pool, table, i + 1));
}
