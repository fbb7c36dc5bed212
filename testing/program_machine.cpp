#include "testing/harness.h"

std::unique_ptr<Machine> program_machine(const HostTree& tree, const RunSetup& setup) {
  DriveMount drive;
  drive.letter = 'C';
  drive.host_dir = tree.root.string();
  drive.label = setup.label;
  drive.cluster = setup.cluster;
  drive.fixed_free = true;
  drive.free_bytes = setup.free_bytes;
  DosConfig config;
  config.drives.push_back(drive);
  config.host_start_dir = (tree.root / setup.start).lexically_normal().string();
  config.memory_bytes = setup.memory_bytes;
  std::unique_ptr<Machine> machine = dos_machine(config);
  if (machine == nullptr) return nullptr;
  machine->program.video.equipment = setup.monochrome_adapter ? kEquipmentMonochrome : kEquipmentColour;
  dos_set_command_tail(machine->program.dos, setup.command_tail);
  return machine;
}

int run_keys(Machine& machine, const std::vector<int>& keys, const MemoryOptions& memory) {
  for (int key : keys) push_key(machine.console, key);
  return run_machine(machine, memory);
}

const Snapshot& last_screen(const Machine& machine) { return machine.console.snapshots.back(); }

std::string dos_current_path(Machine& machine) {
  DosServices& dos = machine.program.dos;
  char directory[64] = {};
  std::string path(1, static_cast<char>('A' + dos_current_drive(dos)));
  dos_current_directory(dos, 0, directory);
  return path + ":\\" + directory;
}
