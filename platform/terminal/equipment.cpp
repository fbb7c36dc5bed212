#include "platform/terminal/curses_wide.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_console.h"
#include <term.h>

uint16_t terminal_equipment_word() {
  if (no_colour_requested()) return kEquipmentMonochrome;
  // Reads the terminfo entry only: the terminal itself stays untouched.
  int status = 0;
  if (setupterm(nullptr, 1, &status) != OK) return kEquipmentMonochrome;
  int colours = tigetnum("colors");
  del_curterm(cur_term);
  return colours >= 8 ? kEquipmentColour : kEquipmentMonochrome;
}
