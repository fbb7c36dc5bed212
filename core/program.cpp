#include "core/program.h"

#include "core/first_screen.h"
#include "core/main_loop.h"

int run_program(Program& program, const MemoryOptions& memory) {
  if (!start_up(program, memory)) return kExitFailed;
  switch (run_first_screen(program)) {
    case FirstScreen::no_entries: return kExitOrdinary;
    case FirstScreen::no_terminal: return kExitUsage;
    case FirstScreen::shown: break;
  }
  run_main_loop(program);
  return kExitOrdinary;
}
