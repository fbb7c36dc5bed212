#include "testing/harness.h"

int run_machine(Machine& machine, const MemoryOptions& memory) {
  try {
    return run_program(machine.program, memory);
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}
