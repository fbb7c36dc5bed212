#include "commands/scope.h"

#include "core/keyboard.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/menu.h"

namespace {

constexpr uint8_t kWithMarked[] = {kCmdMarkedEntries, kCmdCurrentEntry, kCmdAll, kCmdEnd};
constexpr uint8_t kWithoutMarked[] = {kCmdCurrentEntry, kCmdAll, kCmdEnd};

bool cursor_on_directory(Program& program) {
  const DirEntry* entry = cursor_entry(program);
  return entry != nullptr && (entry->attribute & kAttrDirectory) != 0;
}

}  // namespace

uint8_t choose_scope(Program& program, ScopeVariant variant) {
  bool marked = count_with_display(program.pool, current_window_record(program).entries, kMarked) > 0;
  if (!marked && variant == ScopeVariant::kDelete && cursor_on_directory(program)) return kCmdCurrentEntry;
  show_menu(program, marked ? kWithMarked : kWithoutMarked);
  for (;;) {
    KeyCode key = read_key(program);
    // The letters come first: each takes its scope whatever is highlighted.
    if ((key == 'M' || key == 'm') && marked) return kCmdMarkedEntries;
    if (key == 'C' || key == 'c') return kCmdCurrentEntry;
    if (key == 'A' || key == 'a') return kCmdAll;
    if (key == kKeyEnter) return selected_command(program);
    if (key == kKeyEsc) return kCmdEnd;
    step_menu(program, key);
  }
}

int count_with_display(const MemoryPool& pool, PoolRef table, uint16_t display) {
  if (table == 0) return 0;
  int count = 0;
  for (int i = 1; table_slot(pool, table, i) != 0; ++i)
    if (entry_at(pool, table, i).display_attribute == display) ++count;
  return count;
}

int next_file_in_scope(Program& program, uint8_t scope, int after) {
  PoolRef table = current_window_record(program).entries;
  for (int i = after + 1; table_slot(program.pool, table, i) != 0; ++i) {
    const DirEntry& entry = entry_at(program.pool, table, i);
    if (scope == kCmdMarkedEntries && entry.display_attribute == kMarked) return i;
    if (scope != kCmdAll) continue;
    if ((entry.attribute & kAttrDirectory) == 0) return i;
    show_status(program, " ");
  }
  return 0;
}
