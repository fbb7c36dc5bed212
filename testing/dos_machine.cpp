#include "testing/harness.h"

std::unique_ptr<Machine> dos_machine(const DosConfig& config) {
  auto machine = std::make_unique<Machine>();
  Program& program = machine->program;
  program.console = &machine->console;
  std::string error;
  if (!dos_start(program.dos, config, machine->console, program.video, error)) return nullptr;
  program.dos.memory_bytes = config.memory_bytes;
  return machine;
}
