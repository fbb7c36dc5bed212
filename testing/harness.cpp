#include "testing/harness.h"

namespace {

template <typename Screen>
std::string cells_text(const Screen& screen, int row, int left, int right) {
  std::string text;
  for (int c = left; c <= right; ++c) text.push_back(static_cast<char>(screen.cells[row][c].ch));
  return text;
}

}  // namespace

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

std::unique_ptr<Machine> dos_machine(const DosConfig& config) {
  auto machine = std::make_unique<Machine>();
  Program& program = machine->program;
  program.console = &machine->console;
  std::string error;
  if (!dos_start(program.dos, config, machine->console, program.video, error)) return nullptr;
  return machine;
}

int run_machine(Machine& machine, const MemoryOptions& memory) {
  try {
    return run_program(machine.program, memory);
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}

std::string row_text(const Video& video, int row, int left, int right) { return cells_text(video, row, left, right); }

std::string row_text(const Snapshot& snapshot, int row, int left, int right) {
  return cells_text(snapshot, row, left, right);
}
