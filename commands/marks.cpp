#include "commands/marks.h"

#include "commands/between_files.h"
#include "commands/scope.h"
#include "core/program.h"
#include "screen/header.h"
#include "windows/cursor.h"
#include "windows/display.h"

namespace {

uint8_t changed_attribute(KeyCode key, uint8_t attribute) {
  if (key == shift_function_key(3)) return attribute | kAttrHidden;
  if (key == shift_function_key(4)) return attribute & ~kAttrHidden;
  if (key == shift_function_key(5)) return attribute | kAttrReadOnly;
  return attribute & ~kAttrReadOnly;
}

void set_entry_attribute(Program& program, DirEntry& entry, KeyCode key) {
  store_entry_attribute(program, entry, changed_attribute(key, entry.attribute));
}

}  // namespace

void store_entry_attribute(Program& program, DirEntry& entry, uint8_t wanted) {
  BoundedText<kFullName> path;
  if (!full_entry_name(path_text(program.pool, current_window_record(program).path), entry, path)) return;
  if (dos_set_attributes(program.dos, path.bytes, wanted & 0x27)) {
    entry.attribute = wanted;
    return;
  }
  uint8_t on_disk = 0;
  if (dos_get_attributes(program.dos, path.bytes, on_disk))
    entry.attribute = static_cast<uint8_t>((on_disk & ~kAttrDirectory) | (entry.attribute & kAttrDirectory));
}

void toggle_mark(Program& program) {
  DirEntry* entry = cursor_entry(program);
  if (entry == nullptr || (entry->attribute & kAttrDirectory) != 0) return;
  entry->display_attribute = entry->display_attribute == kMarked ? kUnmarked : kMarked;
  update_marked_total(program, *entry);
  draw_entry_line(program, current_window_record(program).cursor_row, *entry);
  move_entry_cursor(program, kKeyDown);
}

void clear_marks(Program& program) {
  DirWindow& window = current_window_record(program);
  for (int i = 1; table_slot(program.pool, window.entries, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, window.entries, i);
    if (entry.display_attribute == kUnmarked) continue;
    entry.display_attribute = kUnmarked;
    if (entry_on_page(window, i)) draw_entry_line(program, entry_page_row(window, i), entry);
  }
  update_window_totals(program);
}

void change_attribute(Program& program, KeyCode key) {
  uint8_t scope = choose_scope(program, ScopeVariant::kGeneral);
  if (scope == kCmdEnd) return;
  DirWindow& window = current_window_record(program);
  if (scope == kCmdCurrentEntry) {
    DirEntry* entry = cursor_entry(program);
    if (entry == nullptr) return;
    set_entry_attribute(program, *entry, key);
    draw_entry_line(program, window.cursor_row, *entry);
    return;
  }
  bool first = true;
  for (int i = 1; table_slot(program.pool, window.entries, i) != 0; ++i) {
    DirEntry& entry = entry_at(program.pool, window.entries, i);
    if (scope == kCmdMarkedEntries && entry.display_attribute != kMarked) continue;
    if (!first && !go_on_between_files(program)) return;
    first = false;
    set_entry_attribute(program, entry, key);
    if (entry_on_page(window, i)) draw_entry_line(program, entry_page_row(window, i), entry);
  }
  drop_typed_keys(program);
}
