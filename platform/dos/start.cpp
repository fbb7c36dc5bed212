// Start of the machine: drives, start directory, program prefix, environment, memory.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/attributes.h"
#include "platform/dos/beneath.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "platform/signals.h"

extern char** environ;

namespace {

constexpr uint32_t kPrefixSegment = 0x0800;
constexpr uint32_t kEnvironmentSegment = 0x0700;
constexpr uint32_t kDataParagraph = kPrefixSegment + 0x10 + 0x0300;  // after the prefix and the code
constexpr size_t kMaxDosPath = 64;  // "\" and the directory names, as 47h and 3Bh allow

bool mount_drives(DosHost& host, const DosConfig& config, std::string& error) {
  std::vector<DriveMount> mounts = config.drives;
  if (mounts.empty()) {
    DriveMount root;
    root.host_dir = "/";
    mounts.push_back(root);
  }
  for (const DriveMount& mount : mounts) {
    if (mount.letter < 'A' || mount.letter > 'Z') {
      error = "a drive letter is A to Z";
      return false;
    }
    Drive& drive = host.drives[mount.letter - 'A'];
    std::string dir = canonical(host, mount.host_dir);
    if (drive.mounted) {
      error = std::string("drive ") + mount.letter + ": is given twice";
      return false;
    }
    if (dir.empty() || host.calls.faccessat(AT_FDCWD, dir.c_str(), R_OK | X_OK, 0) != 0) {
      error = std::string("drive ") + mount.letter + ": " + mount.host_dir + " is no directory that can be read";
      return false;
    }
    drive.mounted = true;
    drive.mount = mount;
    drive.mount.host_dir = dir;
    drive.free_left = static_cast<int64_t>(std::min<uint64_t>(mount.free_bytes, INT64_MAX));
    if (!open_drive_root(host, mount.letter - 'A')) {
      error = std::string("drive ") + mount.letter + ": " + mount.host_dir + " is no directory that can be read";
      return false;
    }
  }
  return true;
}

// Makes host directory `dir` the root of a drive of its own, the first free
// letter from C on; -1 when every letter is taken.
int mount_own_drive(DosHost& host, const std::string& dir, bool readonly) {
  int letter = 2;
  while (letter < 26 && host.drives[letter].mounted) ++letter;
  if (letter == 26) return -1;
  Drive& drive = host.drives[letter];
  drive.mounted = true;
  drive.mount = DriveMount{};
  drive.mount.letter = static_cast<char>('A' + letter);
  drive.mount.host_dir = dir;
  drive.mount.readonly = readonly;
  if (!open_drive_root(host, letter)) {
    drive = Drive{};
    return -1;
  }
  return letter;
}

// Where host directory `dir` shows: on the drive that holds it most closely,
// as its DOS names. A directory whose DOS form passes 64 bytes (or cannot be
// named) becomes the root of a drive of its own. -1 when no drive holds it.
int place_directory(DosHost& host, const std::string& dir, std::vector<std::string>& names) {
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = host.drives[d];
    if (!drive.mounted || dir.empty() || !holds(drive.mount.host_dir, dir)) continue;
    if (best < 0 || drive.mount.host_dir.size() > host.drives[best].mount.host_dir.size()) best = d;
  }
  names.clear();
  if (best < 0) return -1;
  if (dos_names_of_host_dir(host, best, dir, names) && dos_path_text(names).size() <= kMaxDosPath) return best;
  names.clear();
  int own = mount_own_drive(host, dir, host.drives[best].mount.readonly);
  return own < 0 ? best : own;
}

// A directory the program could not list, one it may not read or may not
// search, is no place to start: the screen would show it empty.
bool can_list(const DosHost& host, const std::string& dir) {
  return host.calls.faccessat(AT_FDCWD, dir.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
}

// The start: the start directory where place_directory puts it, else the root
// of the lowest drive. False with a message for a start directory on a drive
// that cannot be listed.
bool choose_start(DosHost& host, const std::string& given, std::string& error) {
  std::vector<std::string> names;
  std::string start_dir = canonical(host, given);
  int drive = place_directory(host, start_dir, names);
  if (drive >= 0 && !can_list(host, start_dir)) {
    error = "cannot read the start directory " + given;
    return false;
  }
  if (drive < 0) {
    for (int d = 25; d >= 0; --d)
      if (host.drives[d].mounted) drive = d;
  }
  host.default_drive = drive;
  host.drives[drive].cwd = names;
  return true;
}

// The second start directory in its full DOS form ("D:\SRC\"), placed as the
// start directory is; outside every drive it is the root of a drive of its own.
// "" when none is given or no letter is free.
std::string place_second_directory(DosHost& host, const std::string& dir) {
  if (dir.empty()) return "";
  std::vector<std::string> names;
  int drive = place_directory(host, dir, names);
  if (drive < 0) drive = mount_own_drive(host, dir, false);
  if (drive < 0) return "";
  std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (const std::string& name : names) path += name + "\\";
  return path;
}

std::string variable_value(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& variable : environment)
    if (variable.compare(0, name.size() + 1, name + "=") == 0) return variable.substr(name.size() + 1);
  return "";
}

// COMSPEC names the host's shell as a DOS path; a shell no drive holds is named by its host path.
void choose_shell(DosHost& host) {
  host.shell_host = variable_value(host.host_environment, "SHELL");
  if (host.shell_host.empty() || host.shell_host[0] != '/') host.shell_host = "/bin/sh";
  host.comspec = host.shell_host;
  size_t slash = host.shell_host.rfind('/');
  std::string dir = slash == 0 ? "/" : host.shell_host.substr(0, slash);
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = host.drives[d];
    std::vector<std::string> names;
    if (!drive.mounted || !holds(drive.mount.host_dir, dir) || !dos_names_of_host_dir(host, d, dir, names)) continue;
    std::string name = dos_name_of(host.names, dir, host.shell_host.substr(slash + 1));
    if (name.empty()) continue;
    names.push_back(name);
    host.comspec = std::string(1, static_cast<char>('A' + d)) + ":" + dos_path_text(names);
    return;
  }
}

void build_environment(DosHost& host) {
  std::vector<uint8_t>& block = host.environment;
  block.clear();
  auto add = [&](const std::string& variable) {
    block.insert(block.end(), variable.begin(), variable.end());
    block.push_back(0);
  };
  add("COMSPEC=" + host.comspec);
  for (const std::string& variable : host.host_environment)
    if (variable.compare(0, 8, "COMSPEC=") != 0 && variable.find('=') != std::string::npos) add(variable);
  block.push_back(0);
}

void put_word(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// An FCB as DOS fills it from an argument of the command tail: drive byte and 8.3 name.
void fill_fcb(uint8_t* fcb, const std::string& argument) {
  std::memset(fcb, 0, 16);
  std::memset(fcb + 1, ' ', 11);
  std::string rest = argument;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    fcb[0] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(rest[0])) - 'A' + 1);
    rest = rest.substr(2);
  }
  std::string upper = dos_upper(rest);
  size_t dot = upper.find('.');
  std::string base = upper.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : upper.substr(dot + 1);
  if (base.find_first_of("\\/") != std::string::npos) return;
  std::memcpy(fcb + 1, base.data(), std::min<size_t>(8, base.size()));
  std::memcpy(fcb + 9, extension.data(), std::min<size_t>(3, extension.size()));
}

void build_prefix(DosHost& host, uint32_t memory_bytes) {
  uint8_t* prefix = host.prefix;
  std::memset(prefix, 0, sizeof host.prefix);
  prefix[0] = 0xCD;  // INT 20h
  prefix[1] = 0x20;
  host.data_paragraph = kDataParagraph;
  host.memory_top = kDataParagraph + memory_bytes / 16;
  put_word(prefix + 2, host.memory_top);
  put_word(prefix + 0x2C, kEnvironmentSegment);
  fill_fcb(prefix + 0x5C, "");
  fill_fcb(prefix + 0x6C, "");
  prefix[0x80] = 0;
  prefix[0x81] = '\r';
}

}  // namespace

DosServices::DosServices() : host(std::make_unique<DosHost>()) {}
DosServices::~DosServices() = default;
DosServices::DosServices(DosServices&&) noexcept = default;
DosServices& DosServices::operator=(DosServices&&) noexcept = default;

bool dos_start(DosServices& dos, const DosConfig& config, Console& console, const Video& video, std::string& error) {
  dos_connect(dos, console, video);
  HostCalls calls = dos.host->calls;  // a table a test set up stays
  dos.host = std::make_unique<DosHost>();
  dos.host->calls = calls;
  DosHost& host = *dos.host;
  host.host_environment = config.host_environment;
  host.sync = config.sync;
  host.umask = process_umask();
  if (!open_trace(host, variable_value(host.host_environment, "BRIMSTAVE_TRACE"), error)) return false;
  if (!mount_drives(host, config, error)) return false;
  if (!choose_start(host, config.host_start_dir, error)) return false;
  if (!config.host_second_dir.empty() && !can_list(host, config.host_second_dir)) {
    error = "cannot read the directory " + config.host_second_dir + " for the right window";
    return false;
  }
  host.second_directory = place_second_directory(host, canonical(host, config.host_second_dir));
  choose_shell(host);
  build_environment(host);
  build_prefix(host, config.memory_bytes);
  dos.memory_bytes = config.memory_bytes;
  ignore_file_size_signal();
  return true;
}

void dos_connect(DosServices& dos, Console& console, const Video& video) {
  dos.console = &console;
  dos.video = &video;
  console.host_entry = [&dos](HostEntry& entry) { return cursor_host_entry(dos, entry); };
}

void dos_config_from_host(DosConfig& config) {
  char cwd[PATH_MAX];
  config.host_start_dir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  config.host_environment.clear();
  for (char** variable = environ; *variable != nullptr; ++variable) config.host_environment.push_back(*variable);
}

const uint8_t* dos_program_prefix(const DosServices& dos) { return dos.host->prefix; }

const char* dos_second_directory(const DosServices& dos) { return dos.host->second_directory.c_str(); }

const std::vector<uint8_t>& dos_environment(const DosServices& dos) { return dos.host->environment; }

void dos_set_command_tail(DosServices& dos, const std::string& tail) {
  uint8_t* prefix = dos.host->prefix;
  size_t n = std::min<size_t>(tail.size(), 126);
  prefix[0x80] = static_cast<uint8_t>(n);
  std::memcpy(prefix + 0x81, tail.data(), n);
  prefix[0x81 + n] = '\r';
  std::vector<std::string> arguments;
  size_t start = tail.find_first_not_of(' ');
  while (start != std::string::npos && start < n) {
    size_t end = std::min(tail.find(' ', start), n);
    arguments.push_back(tail.substr(start, end - start));
    start = tail.find_first_not_of(' ', end);
  }
  fill_fcb(prefix + 0x5C, arguments.size() > 0 ? arguments[0] : "");
  fill_fcb(prefix + 0x6C, arguments.size() > 1 ? arguments[1] : "");
}

uint32_t dos_data_paragraph(const DosServices& dos) { return dos.host->data_paragraph; }

uint32_t dos_memory_top(const DosServices& dos) { return dos.host->memory_top; }

bool dos_resize_memory(DosServices& dos, uint32_t paragraphs) {
  if (dos_enter(dos, DosCall::resize_memory)) return false;
  return paragraphs >= dos.host->data_paragraph && paragraphs <= dos.host->memory_top;
}
