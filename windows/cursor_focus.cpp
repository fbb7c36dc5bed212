#include "windows/cursor_focus.h"

#include <cstring>

#include "core/program.h"

bool cursor_focus_name(Program& program, std::string& name) {
  if (program.windows.window_table[program.windows.current_window] == 0) return false;
  const DirWindow& window = current_window_record(program);
  if (window.content != kListing || window.entries == 0 || window.cursor_index < 1 ||
      window.cursor_index > table_room(program.pool, window.entries))
    return false;
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return false;
  BoundedText<kFullName> full;
  bool whole = entry->name[0] == '.' ? append_text(full, path_text(program.pool, window.path), entry->name)
                                     : full_entry_name(path_text(program.pool, window.path), *entry, full);
  if (!whole) return false;
  name = full.bytes;
  return true;
}

void publish_cursor_focus(Program& program) {
  program.dos.cursor_focus = [&program](std::string& name) { return cursor_focus_name(program, name); };
}
