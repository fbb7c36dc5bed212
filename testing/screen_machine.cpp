#include "screen/menu.h"
#include "screen/screen.h"
#include "testing/harness.h"

std::unique_ptr<Machine> screen_machine(bool colour) {
  auto machine = bare_machine();
  Program& program = machine->program;
  program.screen.colour_flag = colour;
  init_screen(program);
  open_window(program, 1, 0x07, 0, 0, 22, 38);
  open_window(program, 2, 0x07, 0, 41, 22, 79);
  open_window(program, kMessageWindow, 0x07, 23, 0, 24, 79, false);
  init_command_labels(program);
  return machine;
}
