#include <string>

#include "core/first_screen.h"
#include "platform/host_tools.h"
#include "testing/harness.h"

namespace {

// The pool over a data area as start-up lays it out, and the transfer area registered.
void set_up_pool(Program& program, uint32_t pool_bytes, uint32_t pool_limit = 0) {
  pool_init(program.pool, kStaticData + pool_bytes + kStackReserve, kStaticData, pool_bytes, pool_limit);
  dos_set_transfer_area(program.dos, program.startup.transfer_area);
}

void open_screen(Program& program, bool colour) {
  program.screen.colour_flag = colour;
  allocate_screen_windows(program);
  init_screen(program);
  open_screen_windows(program);
  init_command_labels(program);
}

std::unique_ptr<Machine> dos_machine(const DosConfig& config) {
  auto machine = std::make_unique<Machine>();
  Program& program = machine->program;
  std::string error;
  if (!dos_start(program.dos, config, machine->console, program.video, error)) return nullptr;
  sync_without_waiting(program.dos);
  return machine;
}

}  // namespace

void sync_as_the_program(Machine& machine, bool sync) { sync_waiting_for_the_disk(machine.program.dos, sync); }

std::unique_ptr<Machine> bare_machine(uint32_t pool_bytes) {
  auto machine = std::make_unique<Machine>();
  Program& program = machine->program;
  dos_connect(program.dos, machine->console, program.video);
  set_up_pool(program, pool_bytes);
  return machine;
}

std::unique_ptr<Machine> screen_machine(bool colour) {
  auto machine = bare_machine();
  open_screen(machine->program, colour);
  return machine;
}

std::unique_ptr<Machine> window_machine(bool colour) {
  auto machine = screen_machine(colour);
  create_window_records(machine->program);
  return machine;
}

std::unique_ptr<Machine> program_machine(const HostTree& tree, const RunSetup& setup) {
  DriveMount drive;
  drive.letter = 'C';
  drive.host_dir = tree.root.string();
  drive.label = setup.label;
  drive.cluster = setup.cluster;
  drive.fixed_free = !setup.host_free;
  drive.free_bytes = setup.free_bytes;
  drive.readonly = setup.readonly;
  DosConfig config;
  config.drives.push_back(drive);
  config.host_start_dir = (tree.root / setup.start).lexically_normal().string();
  config.host_second_dir = setup.second;
  config.memory_bytes = setup.memory_bytes;
  config.host_environment = setup.host_environment;
  std::unique_ptr<Machine> machine = dos_machine(config);
  if (machine == nullptr) return nullptr;
  machine->program.video.equipment = setup.monochrome_adapter ? kEquipmentMonochrome : kEquipmentColour;
  dos_set_command_tail(machine->program.dos, setup.command_tail);
  return machine;
}

std::unique_ptr<Machine> machine_with_drives(std::initializer_list<std::pair<char, const HostTree*>> drives,
                                             const std::filesystem::path& start) {
  std::vector<DriveMount> mounts;
  for (const auto& [letter, tree] : drives) mounts.push_back(tree_mount(letter, *tree));
  return machine_with_mounts(mounts, start);
}

std::unique_ptr<Machine> machine_with_mounts(const std::vector<DriveMount>& mounts, const std::filesystem::path& start) {
  DosConfig config;
  config.drives = mounts;
  config.host_start_dir = start.string();
  return dos_machine(config);
}

DriveMount tree_mount(char letter, const HostTree& tree, uint32_t cluster, int64_t free_bytes) {
  DriveMount mount;
  mount.letter = letter;
  mount.host_dir = tree.root.string();
  mount.cluster = cluster;
  mount.fixed_free = free_bytes >= 0;
  mount.free_bytes = free_bytes >= 0 ? static_cast<uint64_t>(free_bytes) : 0;
  return mount;
}

void prepare_records(Machine& machine, uint32_t pool_bytes, uint32_t pool_limit) {
  Program& program = machine.program;
  set_up_pool(program, pool_bytes, pool_limit);
  open_screen(program, true);
  create_window_records(program);
}

std::unique_ptr<Machine> drive_machine(const HostTree& tree, const RunSetup& setup, uint32_t pool_bytes) {
  auto machine = program_machine(tree, setup);
  if (machine != nullptr) prepare_records(*machine, pool_bytes);
  return machine;
}
