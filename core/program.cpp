#include "core/program.h"

#include "core/first_screen.h"
#include "core/main_loop.h"

int run_program(Program& program, const MemoryOptions& memory) {
  if (start_up(program, memory) && run_first_screen(program)) run_main_loop(program);
  return 0;
}
