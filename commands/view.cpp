#include "commands/view.h"

#include <cstring>

#include "commands/hex_line.h"
#include "core/first_screen.h"
#include "core/keyboard.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "windows/current_window.h"

namespace {

constexpr int kDumpWindow = 4;
constexpr uint8_t kDumpChoices[] = {kCmdTextDump, kCmdHexDump, kCmdEnd};
constexpr char kDumpFooter[] = "PgDn  - page down or space      Esc  - abort";

// Reads keys until a dump kind is chosen on the menu row; kCmdEnd after Esc.
// The letters choose whatever item is highlighted.
uint8_t choose_dump_kind(Program& program) {
  show_menu(program, kDumpChoices);
  for (;;) {
    KeyCode key = read_key(program);
    if (key == 'H' || key == 'h') return kCmdHexDump;
    if (key == 'T' || key == 't') return kCmdTextDump;
    if (key == kKeyEnter) return selected_command(program);
    if (key == kKeyEsc) return kCmdEnd;
    step_menu(program, key);
  }
}

// The screen both dumps write on: window 4 over rows 0 to 22 with the path as
// its title and the paging keys on its bottom row, window 3 blank below.
void open_dump_screen(Program& program, const char* path) {
  blank_window(program, 0);
  open_window(program, kDumpWindow, kNormal, 0, 0, kWindowBottomRow, kRightColumn);
  open_window(program, kMessageWindow, kNormal, kMessageTopRow, 0, kBottomRow, kRightColumn, false);
  window_record(program, kDumpWindow).last_row = static_cast<int16_t>(put_title(program, kDumpWindow, path, kReverse));
  put_title(program, kDumpWindow, kDumpFooter, kReverse, kWindowBottomRow);
}

}  // namespace

void view_file(Program& program) {
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return;
  if ((entry->attribute & kAttrDirectory) != 0) {
    show_message(program, "Cannot dump a directory");
    return;
  }
  uint8_t kind = choose_dump_kind(program);
  if (kind == kCmdEnd) return;
  DumpPath path;
  append_text(path, path_text(program.pool, current_window_record(program).path), entry->name, ".", entry->extension);

  CurrentWindowFor dumping(program.windows, kDumpWindow);
  open_dump_screen(program, path.bytes);
  if (kind == kCmdHexDump) hex_dump(program, path);
  else text_dump(program, path);
  redraw_screen(program);
}

void hex_dump(Program& program, DumpPath& path) {
  DumpFile dump;
  if (!open_dump(program, dump, path)) return;
  uint8_t block[kDumpBlock];
  while (!dump.at_end) {
    // The last block's tail stays zero, and its last line shows those zeros.
    std::memset(block, 0, sizeof block);
    uint16_t count = read_dump_block(program, dump, block);
    for (uint16_t index = 0; index < count; index += kHexBytes) {
      HexLine line;
      format_hex_line(block + index, line);
      if (!put_dump_line(program, dump, line.bytes)) return close_dump(program, dump);
    }
  }
  finish_dump(program, dump, "End of file ");
}
