#include "windows/loading.h"

#include <algorithm>

#include "commands/validate_path.h"
#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/header.h"
#include "windows/display.h"
#include "windows/scan.h"

namespace {

// A directory on its way into a window: its path block and its table.
struct Load {
  PoolRef path = 0;
  PoolRef table = 0;
};

// Takes both blocks of a load; false after "Out of memory. " with nothing kept.
bool take_load_blocks(Program& program, Load& load) {
  load.path = pool_allocate(program.pool, kPathBlock);
  if (load.path == 0) {
    show_message(program, "Out of memory. ");
    return false;
  }
  load.table = new_entry_table(program.pool);
  if (load.table == 0) {
    show_message(program, "Out of memory. ");
    pool_release(program.pool, load.path);
    return false;
  }
  path_block(program.pool, load.path)[0] = '\0';
  return true;
}

// A validated path into the load's path block, which has its size.
void set_load_path(Program& program, const Load& load, const PathText& path) {
  copy_text(path_block(program.pool, load.path), kPathBlock, path.bytes);
}

void release_load_blocks(Program& program, const Load& load) {
  pool_release(program.pool, load.path);
  pool_release(program.pool, load.table);
}

// Reads the load's directory; false when nothing came of it (the table is empty).
bool read_load(Program& program, Load& load) {
  read_directory_listing(program, path_text(program.pool, load.path), load.table);
  return count_entries(program.pool, load.table) != 0;
}

// Makes the target window current and puts the load into it in place of what it
// showed: title, drive, table and path, header lines, the list from its first entry.
void install_load(Program& program, int target, const Load& load, uint16_t drive) {
  program.windows.current_window = target;
  DirWindow& window = window_record(program, target);
  free_entries(program.pool, window.entries);
  window.entries = load.table;
  if (window.path != 0) pool_release(program.pool, window.path);
  window.path = load.path;
  window.drive = drive;
  write_path_title(program, target);
  refresh_window_header(program);
  draw_window(program, window.entries, 1);
  window.content = kListing;
}

// The entry under the current window's cursor shown in `attribute`, the logical
// cursor back at column 0 of its row.
void paint_cursor_entry(Program& program, DirEntry& entry, uint16_t attribute) {
  DirWindow& window = current_window_record(program);
  entry.display_attribute = attribute;
  draw_entry_line(program, window.cursor_row, entry);
  if (attribute == kMarked) show_pointer(program, window.cursor_row);
  else move_cursor(program, program.windows.current_window, window.cursor_row, 0);
}

// A cut path would name another directory: it reaches no DOS call and is refused as DOS refuses a bad one.
bool validate_subdirectory(Program& program, BoundedText<kFullName>& wanted, PathText& path, int target) {
  if (!wanted.cut) return validate_path(program, wanted.bytes, path, target);
  show_message(program, "Invalid path");
  return false;
}

// A validated path's directory into the target window, as F5 and F6 end;
// "Empty directory" when nothing came of it.
void finish_path_load(Program& program, int target, Load& load) {
  if (!read_load(program, load)) {
    show_message(program, "Empty directory");
    release_load_blocks(program, load);
    return;
  }
  const char* path = path_text(program.pool, load.path);
  uint16_t drive = path[1] == ':' ? static_cast<uint16_t>(path[0]) : program.windows.start_drive;
  install_load(program, target, load, drive);
}

int target_window(KeyCode key, KeyCode left_key) { return key == left_key ? 1 : 2; }

}  // namespace

void load_new_path(Program& program, KeyCode key) {
  int target = target_window(key, function_key(5));
  Load load;
  if (!take_load_blocks(program, load)) return;
  TypedLine typed;
  PathText path;
  do {
    if (!ask_line(program, "New path ? ", typed)) {
      release_load_blocks(program, load);
      return;
    }
  } while (!validate_path(program, typed.bytes, path, target));
  set_load_path(program, load, path);
  finish_path_load(program, target, load);
}

void load_start_path(Program& program, int target, const char* path) {
  Load load;
  if (!take_load_blocks(program, load)) return;
  // A full DOS path always fits; a cut one would name another directory.
  PathText given;
  PathText valid;
  if (!append_text(given, path) || !validate_path(program, given.bytes, valid, target)) {
    release_load_blocks(program, load);
    return;
  }
  set_load_path(program, load, valid);
  finish_path_load(program, target, load);
}

void open_subdirectory(Program& program, KeyCode key) {
  int target = target_window(key, function_key(3));
  DirWindow& window = current_window_record(program);
  DirEntry* entry = cursor_entry(program);
  if (entry == nullptr || (entry->attribute & kAttrDirectory) == 0) return;
  Load load;
  if (!take_load_blocks(program, load)) return;
  paint_cursor_entry(program, *entry, kMarked);

  // The window's path and the entry's name can pass the 70 bytes of a path
  // block; validation brings them back to the full form, which always fits.
  BoundedText<kFullName> wanted;
  append_text(wanted, path_text(program.pool, window.path), entry->name);
  if (entry->extension[0] != '\0') append_text(wanted, ".", entry->extension);
  PathText path;
  if (!validate_subdirectory(program, wanted, path, target)) {
    paint_cursor_entry(program, *entry, kUnmarked);
    release_load_blocks(program, load);
    return;
  }
  set_load_path(program, load, path);
  bool found = read_load(program, load);
  paint_cursor_entry(program, *entry, kUnmarked);
  if (!found) {
    show_message(program, "Empty directory?!");
    release_load_blocks(program, load);
    return;
  }
  install_load(program, target, load, window.drive);
}

void free_entries(MemoryPool& pool, PoolRef table) {
  if (table == 0) return;
  release_entries(pool, table);
  pool_release(pool, table);
}

void read_window_again(Program& program, DirWindow& window) {
  release_entries(program.pool, window.entries);
  read_directory_listing(program, path_text(program.pool, window.path), window.entries);
  int count = count_entries(program.pool, window.entries);
  if (window.cursor_index <= count) return;
  window.cursor_index = std::max(count, 1);
  window.cursor_row = static_cast<int16_t>(std::clamp(count - 1, 0, static_cast<int>(window.last_row)));
}

void reread_window(Program& program) {
  DirWindow& window = current_window_record(program);
  read_window_again(program, window);
  refresh_window_header(program);
  if (window.content == kListing) draw_window(program, window.entries, 1);
}
