#include "screen/menu.h"

#include <algorithm>
#include <cstring>

#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/screen.h"

namespace {

constexpr int kMenuRow = 1;
constexpr int kMenuWidth = 76;  // columns the labels and their blanks share
constexpr int kLongestRun = 14; // no run of blanks is longer
constexpr int kMenuText = 90;   // the laid-out row (89 characters at most) and its NUL

constexpr const char* kLabels[21] = {
    nullptr,        "Copy",    "Delete",     "Marked entries", "Current entry", "Hide",     "Un_hide",
    "Mark",         "Protect", "Clear_marks", "Move",          "Un_protect",    "Backup",   "Rename",
    "View",         "Shell",   "Execute",    "Quit",           "Hex Dump",      "Text Dump", "All",
};

using MenuText = BoundedText<kMenuText>;

// Appends `count` blanks (at most a longest run); what does not fit is cut.
void append_blanks(MenuText& text, int count) {
  char run[kLongestRun + 1] = {};
  std::memset(run, ' ', static_cast<size_t>(std::clamp(count, 0, kLongestRun)));
  append_text(text, run);
}

int list_length(const uint8_t* list) {
  int n = 0;
  while (n < kMenuRoom - 1 && list[n] != kCmdEnd) ++n;
  return n;
}

}  // namespace

void init_command_labels(Program& program) {
  std::copy(std::begin(kLabels), std::end(kLabels), program.menu.command_labels);
}

void show_menu(Program& program, const uint8_t* list) {
  MenuState& menu = program.menu;
  int n = list_length(list);
  int total = 0;
  for (int i = 0; i < n; ++i) total += static_cast<int>(std::strlen(menu.command_labels[list[i]]));
  int free = kMenuWidth - total;
  int gap = free / n;
  int lead = (free - (gap * n - 1)) / 4;

  MenuText text;
  append_blanks(text, lead);
  for (int i = 0; i < n; ++i) {
    const char* label = menu.command_labels[list[i]];
    menu.menu_columns[i] = static_cast<int>(std::strlen(text.bytes));
    append_text(text, label);
    append_blanks(text, gap);
  }

  save_cursor(program);
  scroll_up(program, kMessageWindow, 0);
  move_cursor(program, kMessageWindow, kMenuRow, 1);
  put_text(program, kMessageWindow, text.bytes, kNormal);
  restore_cursor(program);

  std::copy(list, list + n, menu.menu_list);
  menu.menu_list[n] = kCmdEnd;
  menu.menu_selection = 0;
  paint_menu_item(program, kReverse);
}

void show_menu_again(Program& program, const uint8_t* list) {
  int selection = program.menu.menu_selection;
  show_menu(program, list);
  paint_menu_item(program, kNormal);
  program.menu.menu_selection = selection;
  paint_menu_item(program, kReverse);
}

void step_menu(Program& program, KeyCode key) {
  MenuState& menu = program.menu;
  paint_menu_item(program, kNormal);
  if (key == kKeyTab || key == kKeySpace) ++menu.menu_selection;
  if (key == kKeyShiftTab) --menu.menu_selection;
  int n = list_length(menu.menu_list);
  if (menu.menu_selection < 0) menu.menu_selection = n - 1;
  if (menu.menu_selection >= n) menu.menu_selection = 0;
  paint_menu_item(program, kReverse);
}

void paint_menu_item(Program& program, uint8_t attr) {
  const MenuState& menu = program.menu;
  save_cursor(program);
  move_cursor(program, kMessageWindow, kMenuRow, menu.menu_columns[menu.menu_selection] + 1);
  put_text(program, kMessageWindow, menu.command_labels[selected_command(program)], attr);
  restore_cursor(program);
}

uint8_t selected_command(const Program& program) { return program.menu.menu_list[program.menu.menu_selection]; }
