// The host program: parses the host command line, sets up the terminal and the
// emulated DOS machine, and runs the program on them.
#include <cstdio>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/host_options.h"
#include "platform/terminal/terminal_console.h"

namespace {

// Writes the host path of the current window's directory into `file`, for a
// shell function that changes to where the user left. False when it could not.
bool write_last_directory(Program& program, const std::string& file) {
  std::string path = path_text(program.pool, current_window_record(program).path);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();  // C:\DOS\ names the directory C:\DOS
  std::string host_path;
  if (!dos_host_path(program.dos, path.c_str(), host_path)) return false;
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) return false;
  bool written = std::fputs(host_path.c_str(), out) >= 0;
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!parse_host_options(argc, argv, options, error)) {
    report_start_failure(error);
    return kExitUsage;
  }
  if (options.show_help) {
    std::fputs(host_usage(), stdout);
    return kExitOrdinary;
  }
  if (options.show_version) {
    std::fputs(host_version(), stdout);
    return kExitOrdinary;
  }

  std::unique_ptr<Console> console = make_terminal_console();
  Program program;
  program.video.equipment = terminal_equipment_word();
  if (options.key_probe) return run_key_probe(*console, program.video);

  DosConfig config;
  config.drives = options.drives;
  config.memory_bytes = options.memory_bytes;
  config.sync = !options.no_sync;
  dos_config_from_host(config);
  if (!options.start_dir.empty()) config.host_start_dir = options.start_dir;
  config.host_second_dir = options.second_dir;
  if (!dos_start(program.dos, config, *console, program.video, error)) {
    report_start_failure(error);
    return kExitUsage;
  }
  dos_set_command_tail(program.dos, options.command_tail);
  // Without a memory option the pool grows as the host's large directories need.
  MemoryOptions memory{options.pool_bytes, options.pool_bytes || options.memory_given ? 0 : kPoolLimit,
                       options.memory_given};
  int status = run_program(program, memory);
  // Nothing to write when the program ended before its windows existed.
  bool has_window = program.windows.window_table[program.windows.current_window] != 0;
  if (!options.last_dir_file.empty() && has_window && !write_last_directory(program, options.last_dir_file)) {
    report_start_failure("cannot write the last directory to " + options.last_dir_file);
    return kExitFailed;
  }
  return status;
}
