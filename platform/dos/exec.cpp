// 4B00h: starts a host program as the DOS child, with the terminal handed to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/beneath.h"
#include "platform/dos/command_tail.h"
#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "platform/signals.h"
#include "platform/utf8.h"

namespace {

// The host directories of a DOS PATH value; directories that do not resolve are left out.
std::string host_path_list(DosHost& host, const std::string& value) {
  std::string list;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = std::min(value.find(';', start), value.size());
    std::string element = value.substr(start, end - start);
    DosPath dir;
    std::string host_dir;
    if (!element.empty() && resolve_dos_path(host, element.c_str(), dir) &&
        host_directory(host, dir.drive, dir.names, host_dir))
      list += (list.empty() ? "" : ":") + host_dir;
    start = end + 1;
  }
  return list;
}

void set_variable(std::vector<std::string>& environment, const std::string& variable) {
  std::string name = variable.substr(0, variable.find('=') + 1);
  for (std::string& existing : environment) {
    if (existing.compare(0, name.size(), name) == 0) {
      existing = variable;
      return;
    }
  }
  environment.push_back(variable);
}

// The child's environment: the whole host environment with the block's variables
// set over it; a PATH of the block, in host form, goes after the host's, so
// that no file in a shown directory decides which program a command name runs.
std::vector<std::string> child_environment(DosHost& host, const uint8_t* block) {
  std::vector<std::string> environment = host.host_environment;
  std::string host_path;
  for (const std::string& variable : environment)
    if (variable.compare(0, 5, "PATH=") == 0) host_path = variable.substr(5);
  for (const uint8_t* at = block; at != nullptr && *at != 0; at += std::strlen(reinterpret_cast<const char*>(at)) + 1) {
    std::string variable = reinterpret_cast<const char*>(at);
    if (variable.find('=') == std::string::npos) continue;
    if (variable.compare(0, 5, "PATH=") == 0) {
      std::string dos_dirs = host_path_list(host, variable.substr(5));
      variable = "PATH=" + host_path + (dos_dirs.empty() || host_path.empty() ? "" : ":") + dos_dirs;
    }
    set_variable(environment, variable);
  }
  return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (std::string& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// The host file of a program path: COMSPEC's value is the host shell itself.
// False with the host's reason in `failure`.
bool program_file(DosHost& host, const std::string& program, std::string& file, int& failure) {
  failure = ENOENT;
  if (dos_upper(program) == dos_upper(host.comspec)) {
    file = host.shell_host;
  } else {
    DosPath path;
    struct stat st;
    if (!resolve_dos_path(host, program.c_str(), path) || !path.found || path.names.empty() ||
        !stat_on_drive(host, path.drive, path.host, st))
      return false;
    file = path.host;
  }
  if (host.calls.faccessat(AT_FDCWD, file.c_str(), X_OK, 0) == 0) return true;
  failure = errno;
  return false;
}

// How much of a file decides whether it is a script.
constexpr size_t kScriptProbeBytes = 512;

// A DOS program by its name (COM or EXE): never a script, whatever it holds.
bool dos_program_name(const std::string& name) {
  size_t base = name.find_last_of("\\:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (base != std::string::npos && dot < base)) return false;
  std::string extension = dos_upper(name.substr(dot + 1));
  return extension == "COM" || extension == "EXE";
}

// Text that sh may run: its first block is UTF-8 (a character cut at the
// block's end counts) with no control bytes but TAB, LF, FF and CR. Machine
// code (an MZ header, NUL bytes) never is, so sh never runs the lines of text
// inside a binary. Only calls that are safe between fork and exec.
bool starts_as_text(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  uint8_t block[kScriptProbeBytes];
  ssize_t size = read(fd, block, sizeof block);
  close(fd);
  if (size < 0) return false;
  for (ssize_t at = 0; at < size;) {
    uint8_t lead = block[at];
    if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\f' && lead != '\r') || lead == 0x7F) return false;
    int length = utf8_length(lead);
    if (length == 0) return false;
    for (int k = 1; k < length && at + k < size; ++k)
      if (!utf8_continues(lead, k, block[at + k])) return false;
    at += length;
  }
  return true;
}

// What the child runs, made before the fork: after it, in a process with
// threads, only calls that are safe in a signal handler may be made.
struct ChildCall {
  int dir = -1;  ///< the DOS current directory, reached beneath its drive's root
  std::vector<char*> args;        ///< the program and its arguments
  std::vector<char*> shell_args;  ///< /bin/sh, then the same
  std::vector<char*> vars;
  bool may_be_script = false;     ///< the program may run through sh (not a COM or EXE)
};

// The child: default signal handling, the DOS current directory, the program.
// A file the host cannot execute as it is (a script without its #! line) runs
// through sh when it may be a script and its first block is text; else the
// start fails with ENOEXEC.
[[noreturn]] void run_child(const ChildCall& call, int report) {
  prepare_child_signals();
  if (fchdir(call.dir) == 0) {
    execve(call.args[0], call.args.data(), call.vars.data());
    if (errno == ENOEXEC) {
      if (call.may_be_script && starts_as_text(call.args[0]))
        execve("/bin/sh", call.shell_args.data(), call.vars.data());
      else
        errno = ENOEXEC;  // the probe's own calls may have set another
    }
  }
  int failure = errno;
  ssize_t ignored = write(report, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

// Starts the program and waits until it has ended; 0, or the host's reason
// why it could not start.
int start_and_wait(DosHost& host, const std::string& name, const ExecBlock& block) {
  std::string file, dir;
  int failure;
  if (!program_file(host, name, file, failure)) return failure;
  if (!host_directory(host, host.default_drive, host.drives[host.default_drive].cwd, dir)) return ENOENT;
  int dir_fd = open_directory_beneath(host, host.default_drive, dir, O_PATH);
  if (dir_fd < 0) return ENOENT;
  std::vector<std::string> argv = {file};
  for (const std::string& argument : tail_arguments(block.command_tail)) argv.push_back(argument);
  std::vector<std::string> env = child_environment(host, block.environment);
  std::vector<std::string> shell_argv = {"/bin/sh"};
  shell_argv.insert(shell_argv.end(), argv.begin(), argv.end());
  ChildCall call{dir_fd, pointers(argv), pointers(shell_argv), pointers(env), !dos_program_name(name)};

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    failure = errno;
    close(dir_fd);
    return failure;
  }
  pid_t child = fork();
  if (child == 0) run_child(call, report[1]);
  failure = child < 0 ? errno : 0;
  close(dir_fd);
  close(report[1]);
  if (child > 0) {
    ssize_t n;
    do n = read(report[0], &failure, sizeof failure);
    while (n < 0 && errno == EINTR);
    if (n != sizeof failure) failure = 0;
    wait_for_child(child);
  }
  close(report[0]);
  return failure;
}

// The program path as the message names it: the canonical DOS form when it
// resolves (C:\TMP\TOOL for C:\TMP\TOOL.), else as given.
std::string shown_name(DosHost& host, const std::string& name) {
  DosPath path;
  if (!resolve_dos_path(host, name.c_str(), path)) return host_spelling(name);
  return host_spelling(std::string(1, static_cast<char>('A' + path.drive)) + ":" + dos_path_text(path.names));
}

}  // namespace

bool dos_is_host_program(DosServices& dos, const char* path) {
  if (dos_enter(dos, DosCall::host_program)) return false;
  DosHost& host = *dos.host;
  DosPath resolved;
  struct stat st;
  return resolve_dos_path(host, path, resolved) && resolved.found && !resolved.names.empty() &&
         stat_on_drive(host, resolved.drive, resolved.host, st) && S_ISREG(st.st_mode) &&
         host.calls.faccessat(AT_FDCWD, resolved.host.c_str(), X_OK, 0) == 0;
}

bool dos_execute(DosServices& dos, const char* program, const ExecBlock& block) {
  if (dos_enter(dos, DosCall::execute)) return false;
  std::string name = program;
  name.erase(name.find_last_not_of(' ') + 1);  // the blanks that follow the name are not part of it
  // Ctrl-C at the keyboard is the child's: this program must not die of it meanwhile.
  begin_child_wait();
  // The child's screen is ready before anything can fail, so that a program
  // that cannot start says why where its output would have been.
  dos.console->release_terminal(*dos.video);
  int failure = start_and_wait(*dos.host, name, block);
  end_run(dos.host->names);  // the program may have changed anything
  if (failure != 0) {
    std::string reason = "cannot run " + shown_name(*dos.host, name) + ": " + std::strerror(failure) + "\r\n";
    for (char ch : reason) dos.console->write_console(static_cast<uint8_t>(ch));
  }
  dos.console->reclaim_terminal();
  end_child_wait();
  return failure == 0;
}
