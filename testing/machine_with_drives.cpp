#include "testing/harness.h"

std::unique_ptr<Machine> machine_with_drives(std::initializer_list<std::pair<char, const HostTree*>> drives,
                                        const std::filesystem::path& start) {
  DosConfig config;
  for (const auto& [letter, tree] : drives) {
    DriveMount mount;
    mount.letter = letter;
    mount.host_dir = tree->root.string();
    config.drives.push_back(mount);
  }
  config.host_start_dir = start.string();
  return dos_machine(config);
}
