#pragma once
// Host services that the test helpers need, beside the DOS layer: a shell
// command run to its end, a FIFO, the stored DOS attributes, another user's access,
// small and read-only mounts, a whole program's run timed (and driven key by
// key in a pseudo-terminal, platform/pty_session.h), the processes of a
// program ended, the file system's clock waited for, syncs that do not wait.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/host.h"
#include "platform/pty_session.h"

/// The machine's syncs return at once instead of waiting for the disk: a sync
/// changes nothing a test can see, and hundreds of sweep runs each waiting for
/// one take minutes. They are still made through the fault door, counted and
/// failed there as any host call; platform/dos/replace_test.cpp sees them made
/// for real, in their order.
inline void sync_without_waiting(DosServices& dos) {
  dos.host->calls.fsync = [](int) { return 0; };
  dos.host->calls.fdatasync = [](int) { return 0; };
}
/// The machine's syncs wait for the disk again, as the program's do; with
/// `sync` false it makes none, as with --no-sync. For the benchmarks.
inline void sync_waiting_for_the_disk(DosServices& dos, bool sync) {
  dos.host->calls.fsync = system_host_calls().fsync;
  dos.host->calls.fdatasync = system_host_calls().fdatasync;
  dos.host->sync = sync;
}

/// Output and exit status of a shell command.
struct CommandResult {
  std::string output;
  int status = -1;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

/// Makes a FIFO at a host path; false when it could not.
inline bool make_host_fifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

/// The DOS attributes a host entry stores in user.DOSATTRIB, as Samba's hex
/// string ("0x21"), read with the host's own call; "" when nothing is stored.
inline std::string stored_dos_attrib(const std::filesystem::path& path) {
  char value[256];
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  if (n < 0) return "";
  std::string text(value, static_cast<size_t>(n));
  return text.substr(0, text.find('\0'));
}

/// Stores such a hex string on a host entry, as Samba or another program would; false when it could not.
/// Linux lets only root store user attributes on an entry its owner may not
/// write, so the owner's write permission is lent for the call.
inline bool set_host_dos_attrib(const std::filesystem::path& path, const std::string& hex) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  bool lend_write = (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && (st.st_mode & S_IWUSR) == 0;
  if (lend_write && chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
  bool stored = setxattr(path.c_str(), "user.DOSATTRIB", hex.c_str(), hex.size() + 1, 0) == 0;
  if (lend_write && chmod(path.c_str(), st.st_mode & 07777) != 0) return false;
  return stored;
}

/// True when a process of an unprivileged user (nobody when the tests run as
/// root) may open the file for writing.
inline bool writable_by_unprivileged_user(const std::filesystem::path& path) {
  pid_t child = fork();
  if (child == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    int fd = open(path.c_str(), O_WRONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Mounts a tmpfs of `size` (as mount takes it, "64k") on a host directory; false
/// when this host lets none be mounted.
inline bool mount_small_tmpfs(const std::filesystem::path& dir, const char* size) {
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}
/// Makes a host directory read-only where it stands, through a read-only bind
/// mount of itself: nothing in it can be created or removed, also by root.
/// False when this host lets none be mounted.
inline bool bind_read_only(const std::filesystem::path& dir) {
  if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) return true;
  umount2(dir.c_str(), MNT_DETACH);
  return false;
}
inline void unmount_host_directory(const std::filesystem::path& dir) { umount2(dir.c_str(), MNT_DETACH); }
/// A small tmpfs mounted on `dir` for the scope, where the host allows it (as
/// root): unmounted at its end, also when an assertion ends the test early.
struct ScopedTmpfs {
  std::filesystem::path dir;
  bool mounted;
  ScopedTmpfs(const std::filesystem::path& at, const char* size) : dir(at), mounted(mount_small_tmpfs(at, size)) {}
  ~ScopedTmpfs() {
    if (mounted) unmount_host_directory(dir);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
};

/// The process's soft limit on the size of the files it writes; set_ gives it a
/// new one (the hard limit stays).
inline uint64_t host_file_size_limit() {
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  return limit.rlim_cur;
}
inline void set_host_file_size_limit(uint64_t bytes) {
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

/// What a timed run came to; `ms` is -1 when it could not run or did not exit 0.
struct TimedRun {
  double ms = -1;
  long peak_kb = 0;         ///< the child's peak resident memory
  size_t output_bytes = 0;  ///< what it wrote to the terminal
};

/// The keys to type next, given the program's latest output (its last 4 KiB);
/// asked after each read of it while no typed keys wait; empty for none now.
using MoreKeys = std::function<std::string(const std::string& recent_output)>;

/// Runs `argv` (no shell) to its end, timed from the fork to the reaped exit.
/// With `in_terminal` the program runs in an 80x25 pseudo-terminal under TERM
/// `term`, `typed` as its first input and then what `more` gives, written as
/// the terminal's input takes them, its output read as a terminal would;
/// without, its output goes to /dev/null.
inline TimedRun timed_run(const std::vector<std::string>& argv, bool in_terminal, const std::string& typed = "",
                          const MoreKeys& more = {}, const char* term = "xterm-256color") {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  TimedRun run;
  auto start = std::chrono::steady_clock::now();
  int master = -1;
  pid_t child;
  if (in_terminal) {
    struct winsize size = {25, 80, 0, 0};
    child = forkpty(&master, nullptr, nullptr, &size);
  } else {
    child = fork();
  }
  if (child < 0) return run;
  if (child == 0) {
    if (in_terminal) {
      setenv("TERM", term, 1);
    } else {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  if (in_terminal) {
    // Without its keys the program would wait for ever. The terminal's input
    // takes what fits; the rest waits while the output is read.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string pending = typed;
    std::string recent;
    char buffer[65536];
    for (;;) {
      struct pollfd fd = {master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
      if (poll(&fd, 1, -1) < 0) continue;
      if ((fd.revents & POLLOUT) != 0) {
        ssize_t n = write(master, pending.data(), pending.size());
        if (n > 0) pending.erase(0, static_cast<size_t>(n));
      }
      if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      run.output_bytes += static_cast<size_t>(n);
      recent.append(buffer, static_cast<size_t>(n));
      if (recent.size() > 4096) recent.erase(0, recent.size() - 4096);
      if (more && pending.empty()) pending = more(recent);
    }
    close(master);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(child, &status, 0, &usage);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peak_kb = usage.ru_maxrss;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) run.ms = ms;
  return run;
}

/// The wall time of timed_run in milliseconds, -1 when it could not run or did not exit 0.
inline double timed_run_ms(const std::vector<std::string>& argv, bool in_terminal, const std::string& typed = "",
                           const char* term = "xterm-256color") {
  return timed_run(argv, in_terminal, typed, {}, term).ms;
}

/// The processes below `ancestor` (its children, theirs, ...) whose program is
/// the file `program`.
inline std::vector<pid_t> descendants_running(pid_t ancestor, const std::filesystem::path& program) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    // The parent is the fourth field of stat, after the name in parentheses, which may hold blanks.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    size_t after_name = line.rfind(')');
    if (after_name == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + after_name + 1, " %c %d", &state, &parent) == 2) children.emplace(parent, pid);
  }
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(program, error);
  std::vector<pid_t> found;
  std::vector<pid_t> pending{ancestor};
  while (!pending.empty()) {
    pid_t parent = pending.back();
    pending.pop_back();
    for (auto [at, end] = children.equal_range(parent); at != end; ++at) {
      pending.push_back(at->second);
      std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(at->second) + "/exe", error);
      if (!error && exe == wanted) found.push_back(at->second);
    }
  }
  return found;
}

/// Ends a process that is not this one's child: SIGTERM, SIGKILL once `grace`
/// has passed, then waits until its parent has reaped it. False when it was
/// still there ten seconds after the SIGKILL.
inline bool end_process(pid_t pid, std::chrono::milliseconds grace) {
  auto gone_within = [pid](std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (kill(pid, 0) == 0 || errno != ESRCH) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  if (kill(pid, SIGTERM) != 0 && errno == ESRCH) return true;
  kill(pid, SIGCONT);  // a stopped process acts on its SIGTERM only once it goes on
  if (gone_within(grace)) return true;
  kill(pid, SIGKILL);
  return gone_within(std::chrono::seconds(10));
}

/// File systems stamp creation times from the kernel's coarse clock, which
/// moves in ticks of a few milliseconds: entries made within one tick tie, and
/// a listing orders them by host name then. Waits until that clock has passed
/// the creation time of `made`, so that an entry made next lists after it.
inline void wait_past_creation_of(const std::filesystem::path& made) {
  struct statx st;
  if (statx(AT_FDCWD, made.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 || (st.stx_mask & STATX_BTIME) == 0)
    return;
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.stx_btime.tv_sec || (now.tv_sec == st.stx_btime.tv_sec && now.tv_nsec > st.stx_btime.tv_nsec))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
