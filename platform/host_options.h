#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

/// What the host command line asks for. Host options come first, each
/// beginning with "--"; "--" alone ends them. Of the rest, the first argument
/// that names an existing directory (not a lone m, M, /m or /M) is the start
/// directory and a second one the right window's; the others are the DOS command tail.
struct HostOptions {
  uint32_t memory_bytes = 589824;
  bool memory_given = false;  ///< --memory was given
  std::optional<uint32_t> pool_bytes;  ///< none: the data area decides
  std::vector<DriveMount> drives;
  bool show_help = false;
  bool show_version = false;
  bool key_probe = false;
  bool no_sync = false;  ///< --no-sync: no file's data is waited for on disk
  std::string last_dir_file;  ///< --last-dir: where Quit writes the host path of the current window's directory
  std::string start_dir;   ///< the first argument that names a directory; "" for none
  std::string second_dir;  ///< a second one, for the right window; "" for none
  std::string command_tail;  ///< as DOS builds it: a leading blank, arguments joined by blanks, at most 126 characters
};

constexpr uint32_t kMemoryLimit = 1048576;
constexpr uint32_t kPoolLimit = 64u * 1024 * 1024;

/// False with a message in `error` for an unknown option or a value out of range.
bool parse_host_options(int argc, const char* const* argv, HostOptions& options, std::string& error);
/// Writes "brimstave: " and `message` on standard error, with the control
/// characters of what it echoes (option values, paths, TERM) escaped.
void report_start_failure(const std::string& message);
/// The text of --help.
const char* host_usage();
/// The text of --version.
const char* host_version();
