#include "testing/harness.h"

std::unique_ptr<Machine> bare_machine(uint32_t pool_bytes) {
  auto machine = std::make_unique<Machine>();
  Program& program = machine->program;
  program.console = &machine->console;
  program.dos.console = &machine->console;
  program.dos.video = &program.video;
  pool_init(program.pool, kStaticData + pool_bytes + kStackReserve, kStaticData, pool_bytes);
  dos_set_transfer_area(program.dos, program.startup.transfer_area);
  return machine;
}
