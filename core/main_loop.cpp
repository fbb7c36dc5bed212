#include "core/main_loop.h"

#include "commands/backup.h"
#include "commands/by_name.h"
#include "commands/copy.h"
#include "commands/delete.h"
#include "commands/execute.h"
#include "commands/info.h"
#include "commands/make_directory.h"
#include "commands/marks.h"
#include "commands/move.h"
#include "commands/rename.h"
#include "commands/shell.h"
#include "commands/view.h"
#include "core/first_screen.h"
#include "core/letters.h"
#include "core/program.h"
#include "help/help.h"
#include "windows/current_window.h"
#include "windows/cursor.h"
#include "windows/display.h"
#include "windows/loading.h"
#include "windows/scan.h"
#include "windows/sort.h"

namespace {

// What the loop does once a key's command has returned.
enum Afterwards : uint8_t {
  kNothing = 0,
  kMenu = 1,    // the main menu again, its first item selected
  kCursor = 2,  // the current window's logical cursor to column 0 of its cursor row
  kPlace = 4,   // the hardware cursor to the current window's logical cursor
  kDos = 8,     // the current window's directory becomes the DOS current directory
};

using KeyAction = void (*)(Program&, KeyCode);

// One row of the key table: the codes from `first` to `last`, their command and
// its afterwards steps; with `enabled`, only while it says so (otherwise the key is ignored).
struct KeyRow {
  KeyCode first;
  KeyCode last;
  KeyAction action;
  uint8_t afterwards;
  bool (*enabled)(const Program&) = nullptr;
};

// One menu command that Enter can run.
struct CommandRow {
  uint8_t id;
  void (*run)(Program&);
};

void put_cursor_in_current_window(Program& program) {
  int current = program.windows.current_window;
  move_cursor(program, current, current_window_record(program).cursor_row, 0);
  place_cursor(program, current);
}

void switch_window(Program& program, KeyCode key) {
  int wanted = key == kKeyLeft ? kLeftWindow : kRightWindow;
  if (window_record(program, wanted).entries == 0) wanted = other_window(wanted);
  program.windows.current_window = wanted;
  restore_listing(program, wanted);
  put_cursor_in_current_window(program);
  enter_window_directory(program, wanted);
}

void restore_both_listings(Program& program, KeyCode) {
  restore_listing(program, 1);
  restore_listing(program, 2);
  // Only the window that is not current can show the help text, and drawing it
  // moved the hardware cursor there; it belongs beside the current window's pointer.
  put_cursor_in_current_window(program);
}

// The commands below take no key or a window number; these give them the key table's form.
void redraw_key(Program& program, KeyCode) { redraw_screen(program); }

void help_flip_key(Program& program, KeyCode key) { help_flip(program, key == function_key(1) ? 1 : 2); }

void make_directory_key(Program& program, KeyCode) { make_directory(program); }

void rename_key(Program& program, KeyCode) { rename_entry(program); }

void view_key(Program& program, KeyCode) { view_file(program); }

void toggle_mark_key(Program& program, KeyCode) { toggle_mark(program); }

void execute_key(Program& program, KeyCode) { execute_program(program); }

void shell_key(Program& program, KeyCode) { start_shell(program); }

// Execute and Shell need DOS memory for the child above the data area.
bool child_memory(const Program& program) { return program.startup.free_paragraphs > kChildMemoryParagraphs; }

void copy_key(Program& program, KeyCode) { copy_command(program); }

void backup_key(Program& program, KeyCode) { backup_command(program); }

void delete_key(Program& program, KeyCode) { delete_command(program); }

void move_key(Program& program, KeyCode) { move_command(program); }

void info_key(Program& program, KeyCode) { show_entry_info(program); }

void find_key(Program& program, KeyCode) { find_by_name(program); }

void select_key(Program& program, KeyCode key) { select_by_name(program, key == '+'); }

constexpr KeyRow kKeyTable[] = {
    {kKeyHome, kKeyPgUp, move_entry_cursor, kNothing},
    {kKeyEnd, kKeyPgDn, move_entry_cursor, kNothing},
    {kKeyCtrlEnd, kKeyCtrlEnd, move_entry_cursor, kNothing},
    {kKeyCtrlHome, kKeyCtrlHome, move_entry_cursor, kNothing},
    {kKeyEscape, kKeyEscape, restore_both_listings, kNothing},
    {kKeyLeft, kKeyLeft, switch_window, kNothing},
    {kKeyRight, kKeyRight, switch_window, kNothing},
    {shift_function_key(1), shift_function_key(2), redraw_key, kMenu | kPlace},
    {shift_function_key(9), shift_function_key(10), redraw_key, kMenu | kPlace},
    {function_key(1), function_key(2), help_flip_key, kMenu | kPlace | kDos},
    {function_key(3), function_key(4), open_subdirectory, kMenu | kPlace | kDos},
    {function_key(5), function_key(6), load_new_path, kMenu | kPlace | kDos},
    {function_key(7), function_key(8), sort_window, kNothing},
    {shift_function_key(7), shift_function_key(8), sort_window, kNothing},
    {function_key(9), function_key(9), toggle_mark_key, kNothing},
    {shift_function_key(3), shift_function_key(6), change_attribute, kMenu | kCursor | kPlace},
    {function_key(10), function_key(10), make_directory_key, kMenu | kPlace | kDos},
    {'R', 'R', rename_key, kMenu | kCursor | kPlace},
    {'V', 'V', view_key, kMenu | kCursor | kPlace},
    {'C', 'C', copy_key, kMenu | kCursor | kPlace},
    {'B', 'B', backup_key, kMenu | kCursor | kPlace},
    {'E', 'E', execute_key, kMenu | kCursor | kPlace, child_memory},
    {'S', 'S', shell_key, kMenu | kCursor | kPlace, child_memory},
    {'D', 'D', delete_key, kMenu | kCursor | kPlace},
    {'M', 'M', move_key, kMenu | kCursor | kPlace},
    // Host extensions, drawn on the message rows only.
    {'I', 'I', info_key, kMenu | kPlace},
    {'/', '/', find_key, kNothing},
    {'+', '+', select_key, kNothing},
    {'-', '-', select_key, kNothing},
    {kKeyTab, kKeyTab, step_menu, kNothing},
    {kKeySpace, kKeySpace, step_menu, kNothing},
    {kKeyShiftTab, kKeyShiftTab, step_menu, kNothing},
};

// The menu commands Enter runs; Quit is the loop's own.
constexpr CommandRow kCommandTable[] = {
    {kCmdRename, rename_entry},
    {kCmdView, view_file},
    {kCmdClearMarks, clear_marks},
    {kCmdCopy, copy_command},
    {kCmdBackup, backup_command},
    {kCmdShell, start_shell},
    {kCmdExecute, execute_program},
    {kCmdDelete, delete_command},
    {kCmdMove, move_command},
};

const KeyRow* find_key_row(KeyCode key) {
  for (const KeyRow& row : kKeyTable)
    if (key >= row.first && key <= row.last) return &row;
  return nullptr;
}

const CommandRow* find_command_row(uint8_t id) {
  for (const CommandRow& row : kCommandTable)
    if (row.id == id) return &row;
  return nullptr;
}

void finish_command(Program& program, uint8_t afterwards) {
  int current = program.windows.current_window;
  if (afterwards & kMenu) show_menu(program, program.startup.main_menu);
  if (afterwards & kCursor) move_cursor(program, current, current_window_record(program).cursor_row, 0);
  if (afterwards & kPlace) place_cursor(program, current);
  if (afterwards & kDos) enter_window_directory(program, current);
}

void quit(Program& program) {
  reset_screen(program);
  move_cursor(program, 0, 0, 0);
  place_cursor(program, 0);
}

// Letters act alike in both cases.

}  // namespace

void run_main_loop(Program& program) {
  for (;;) {
    KeyCode key = ascii_upper(read_key(program));
    note_command_start(program);
    if (key == kKeyEsc) key = kKeyEscape;
    if (key == 'Q') break;
    if (key == kKeyEnter) {
      uint8_t id = selected_command(program);
      if (id == kCmdQuit) break;
      const CommandRow* command = find_command_row(id);
      if (command == nullptr) continue;
      command->run(program);
      finish_command(program, kMenu | kCursor | kPlace);
      continue;
    }
    const KeyRow* row = find_key_row(key);
    if (row == nullptr || (row->enabled != nullptr && !row->enabled(program))) continue;
    row->action(program, key);
    finish_command(program, row->afterwards);
  }
  quit(program);
}

void restore_listing(Program& program, int window) {
  DirWindow& record = window_record(program, window);
  if (record.content != kHelp || record.entries == 0) return;
  CurrentWindowFor drawing(program.windows, window);
  record.content = kListing;
  draw_window(program, record.entries, record.cursor_index, record.cursor_row);
}

void enter_window_directory(Program& program, int window) {
  DirWindow& record = window_record(program, window);
  if (record.path == 0) return;
  BoundedText<kPathBlock> directory;
  if (!append_text(directory, path_text(program.pool, record.path)) || directory.bytes[0] == '\0') return;
  drop_closing_backslash(directory.bytes);
  dos_select_drive(program.dos, drive_index(directory.bytes[0]));
  // A directory another program removed stays the current one, so that
  // relative names fail there rather than act on the directory current before.
  dos_change_directory(program.dos, directory.bytes, true);
}
