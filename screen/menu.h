#pragma once
#include <cstdint>

#include "core/keyboard.h"

struct Program;

/// Names of the menu commands and choices; 0 ends a list.
enum CommandId : uint8_t {
  kCmdEnd = 0,
  kCmdCopy = 1,
  kCmdDelete = 2,
  kCmdMarkedEntries = 3,
  kCmdCurrentEntry = 4,
  kCmdHide = 5,
  kCmdUnhide = 6,
  kCmdMark = 7,
  kCmdProtect = 8,
  kCmdClearMarks = 9,
  kCmdMove = 10,
  kCmdUnprotect = 11,
  kCmdBackup = 12,
  kCmdRename = 13,
  kCmdView = 14,
  kCmdShell = 15,
  kCmdExecute = 16,
  kCmdQuit = 17,
  kCmdHexDump = 18,
  kCmdTextDump = 19,
  kCmdAll = 20,
};

constexpr int kMenuRoom = 30;  ///< ids a menu list holds, the closing 0 included

/// The menu row: the list last shown, its highlighted index and each label's offset.
struct MenuState {
  const char* command_labels[21] = {};
  uint8_t menu_list[kMenuRoom] = {};
  int menu_selection = 0;
  int menu_columns[kMenuRoom] = {};
};

/// Fills command_labels, the label of every CommandId.
void init_command_labels(Program& program);
/// Lays out and draws the list on row 24 and highlights its first item.
void show_menu(Program& program, const uint8_t* list);
/// Draws the list on row 24 again with the same item highlighted, after a
/// command that wrote there leaves the menu selection as it was.
void show_menu_again(Program& program, const uint8_t* list);
/// Tab and Space: next item; Shift-Tab: previous; any other key repaints the highlight.
void step_menu(Program& program, KeyCode key);
/// Repaints the highlighted item's label in attr.
void paint_menu_item(Program& program, uint8_t attr);
/// The id of the highlighted item.
uint8_t selected_command(const Program& program);
