// The host program: parses the host command line, sets up the terminal and the
// emulated DOS machine, and runs the program on them.
#include <cstdio>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/host_options.h"
#include "platform/terminal/terminal_console.h"

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!parse_host_options(argc, argv, options, error)) {
    std::fprintf(stderr, "brimstave: %s\n", error.c_str());
    return 2;
  }
  if (options.show_help) {
    std::fputs(host_usage(), stdout);
    return 0;
  }
  if (options.show_version) {
    std::fputs(host_version(), stdout);
    return 0;
  }

  std::unique_ptr<Console> console = make_terminal_console();
  Program program;
  program.console = console.get();
  program.video.equipment = terminal_equipment_word();
  if (options.key_probe) return run_key_probe(*console, program.video);

  DosConfig config;
  config.drives = options.drives;
  config.memory_bytes = options.memory_bytes;
  dos_config_from_host(config);
  if (!dos_start(program.dos, config, *console, program.video, error)) {
    std::fprintf(stderr, "brimstave: %s\n", error.c_str());
    return 2;
  }
  dos_set_command_tail(program.dos, options.command_tail);
  return run_program(program, MemoryOptions{options.pool_bytes});
}
