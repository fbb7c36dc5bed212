#include "core/first_screen.h"

#include <cstring>

#include "core/main_loop.h"
#include "core/program.h"
#include "help/help.h"
#include "screen/dialogue.h"
#include "windows/current_window.h"
#include "windows/cursor_focus.h"
#include "windows/display.h"
#include "windows/loading.h"
#include "windows/scan.h"

namespace {

constexpr uint16_t kStdErr = 2;

// A letter M or m anywhere in the command tail asks for monochrome.
bool tail_asks_monochrome(const Startup& startup) {
  int count = startup.command_tail[0];
  if (count > static_cast<int>(sizeof startup.command_tail) - 1) count = sizeof startup.command_tail - 1;
  for (int i = 1; i <= count; ++i)
    if (startup.command_tail[i] == 'M' || startup.command_tail[i] == 'm') return true;
  return false;
}

// The start directory gave no entries: the console says so before the screen
// exists, after the scan's own message when the pool ran out; then standard
// error names the host option that gives a larger pool: --memory, when that
// was given and so fixed the pool, else --pool.
void report_unreadable_start(Program& program, bool out_of_memory) {
  report_message(program, "Either the current directory is empty or we ran out of memory");
  if (!out_of_memory) return;
  const char* hint = program.startup.memory_given
                         ? "brimstave: the directory needs a larger pool than --memory leaves; leave --memory out, "
                           "or give --pool=BYTES (up to 67108864)\r\n"
                         : "brimstave: the directory needs a larger pool; try --pool=BYTES (up to 67108864)\r\n";
  uint16_t moved = 0;
  dos_write(program.dos, kStdErr, hint, static_cast<uint16_t>(std::strlen(hint)), moved);
}

// Title, entries and header of a window that has a directory.
void redraw_listed_window(Program& program, int window) {
  CurrentWindowFor drawing(program.windows, window);
  DirWindow& record = window_record(program, window);
  record.content = kListing;
  write_path_title(program, window);
  draw_window(program, record.entries, record.cursor_index, record.cursor_row);
  refresh_window_header(program);
}

// A directory given for the right window at start shows there in place of the
// notice, loaded as F6 loads one; the user's focus stays on the start directory.
void show_second_directory(Program& program) {
  const char* path = dos_second_directory(program.dos);
  if (path[0] == '\0') return;
  load_start_path(program, 2, path);
  program.windows.current_window = 1;
  show_menu(program, program.startup.main_menu);
  place_cursor(program, 1);
  enter_window_directory(program, 1);
}

// Gives back the records of a run that ends before its first screen.
void release_start_records(Program& program) {
  release_screen_windows(program);
  for (int w : {1, 2, 4}) {
    PoolRef& record = program.windows.window_table[w];
    if (record != 0) pool_release(program.pool, window_record(program, w).disk_space);
    pool_release(program.pool, record);
    record = 0;
  }
}

// Every window and disk record was given its block.
bool window_records_made(Program& program) {
  for (int w : {1, 2, 4})
    if (program.windows.window_table[w] == 0) return false;
  return window_record(program, 1).disk_space != 0 && window_record(program, 2).disk_space != 0;
}

}  // namespace

void create_window_records(Program& program) {
  for (int w : {1, 2, 4}) program.windows.window_table[w] = pool_new<DirWindow>(program.pool);
  for (int w : {1, 2})
    if (program.windows.window_table[w] != 0) window_record(program, w).disk_space = pool_new<DiskSpace>(program.pool);
  publish_cursor_focus(program);
}

void open_screen_windows(Program& program) {
  open_window(program, kLeftWindow, kNormal, 0, 0, kWindowBottomRow, kLeftWindowRightColumn);
  open_window(program, kRightWindow, kNormal, 0, kRightWindowLeftColumn, kWindowBottomRow, kRightColumn);
  open_window(program, kMessageWindow, kNormal, kMessageTopRow, 0, kBottomRow, kRightColumn, false);
}

FirstScreen run_first_screen(Program& program) {
  program.screen.colour_flag = detect_colour_display(program);
  if (tail_asks_monochrome(program.startup)) program.screen.colour_flag = false;
  init_command_labels(program);

  WindowsState& windows = program.windows;
  // The records of the whole run are taken before the start directory, which
  // may fill the pool. Start-up's least pool holds them; should one be refused
  // all the same, the run ends as when the directory cannot be read, touching
  // no block it lacks and giving back every one it took.
  create_window_records(program);
  bool screen_records = allocate_screen_windows(program);
  PoolRef path = pool_allocate(program.pool, kPathBlock);
  PoolRef table = new_entry_table(program.pool);
  auto give_back = [&program, path, table] {
    pool_release(program.pool, path);
    pool_release(program.pool, table);
    release_start_records(program);
  };
  if (!window_records_made(program) || !screen_records || path == 0 || table == 0) {
    give_back();
    report_unreadable_start(program, true);
    return FirstScreen::no_entries;
  }
  PathText current;
  get_current_directory(program, current);
  char* path_buffer = path_block(program.pool, path);
  copy_text(path_buffer, kPathBlock, current.bytes);
  windows.start_drive = static_cast<uint8_t>(path_buffer[0]);

  bool read = read_directory_listing(program, path_buffer, table);
  if (count_entries(program.pool, table) == 0) {
    give_back();
    report_unreadable_start(program, !read);
    return FirstScreen::no_entries;
  }
  if (!dos_open_screen(program.dos)) {
    give_back();
    return FirstScreen::no_terminal;
  }

  DirWindow& left = window_record(program, 1);
  left.drive = windows.start_drive;
  left.entries = table;
  left.path = path;
  left.content = kListing;
  DirWindow& right = window_record(program, 2);
  right.cursor_row = 0;
  right.cursor_index = 1;
  right.entries = 0;
  right.path = 0;
  right.content = kNotice;

  init_screen(program);
  open_screen_windows(program);
  write_product_frame(program);
  show_notice(program);

  windows.current_window = 1;
  write_path_title(program, 1);
  refresh_window_header(program);
  draw_window(program, left.entries, 1);
  show_menu(program, program.startup.main_menu);
  place_cursor(program, 1);
  show_second_directory(program);
  return FirstScreen::shown;
}

void redraw_screen(Program& program) {
  blank_window(program, 0);
  open_screen_windows(program);
  redraw_listed_window(program, 1);
  if (window_record(program, 2).entries == 0) {
    CurrentWindowFor drawing(program.windows, 2);
    write_product_frame(program);
    window_record(program, 2).content = kNotice;
    help_flip(program, 2);
  } else {
    redraw_listed_window(program, 2);
  }
}
