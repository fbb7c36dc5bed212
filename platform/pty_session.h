#pragma once
// A program in an 80x25 pseudo-terminal of the caller's, for benchmarks of the
// whole program as a user drives it: keys written as typed, its output read
// and dropped as a terminal would take it, and the moment it waits for the
// next key told from the host, without a screen to parse: the process blocked
// in its key wait (ppoll with no time limit) and no typed byte left unread.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct PtySession {
  pid_t child = -1;
  int master = -1;
  int slave = -1;  ///< kept open here to see how many typed bytes the program has not read
};

/// Starts `argv` (no shell) in the session's terminal under TERM `term`; false when it could not.
inline bool pty_start(PtySession& session, const std::vector<std::string>& argv,
                      const char* term = "xterm-256color") {
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&session.master, &session.slave, nullptr, nullptr, &size) != 0) return false;
  fcntl(session.master, F_SETFL, fcntl(session.master, F_GETFL) | O_NONBLOCK);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  session.child = fork();
  if (session.child < 0) return false;
  if (session.child == 0) {
    close(session.master);
    if (login_tty(dup(session.slave)) != 0) _exit(127);
    close(session.slave);
    setenv("TERM", term, 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  return true;
}

/// Reads and drops what the program wrote so far.
inline void pty_drain(const PtySession& session) {
  char buffer[65536];
  while (read(session.master, buffer, sizeof buffer) > 0) {
  }
}

/// Types `keys` as a user would.
inline bool pty_type(const PtySession& session, const std::string& keys) {
  return write(session.master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

/// The times the program went to sleep so far (its voluntary context switches).
inline long pty_sleeps(const PtySession& session) {
  std::ifstream in("/proc/" + std::to_string(session.child) + "/status");
  for (std::string name; in >> name;)
    if (name == "voluntary_ctxt_switches:") {
      long count = -1;
      in >> count;
      return count;
    }
  return -1;
}

/// True when the program blocks in its key wait with every typed byte read.
inline bool pty_waits_for_key(const PtySession& session) {
  int unread = 0;
  if (ioctl(session.slave, FIONREAD, &unread) != 0 || unread != 0) return false;
  std::ifstream in("/proc/" + std::to_string(session.child) + "/syscall");
  std::string number, fds, count, timeout;
  in >> number >> fds >> count >> timeout;
  return number == std::to_string(SYS_ppoll) && timeout == "0x0";
}

/// Drains the output until the program waits for a key, having slept at least
/// once since `sleeps_before` (pty_sleeps before the keys were typed: typed
/// bytes reach the program's side of the terminal a moment after the write,
/// so a program still asleep in its key wait has not seen them): true, or
/// false when it ended or `limit` passed first.
inline bool pty_wait_for_key(const PtySession& session, long sleeps_before = -1,
                             std::chrono::seconds limit = std::chrono::seconds(900)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pty_drain(session);
    if (pty_waits_for_key(session) && pty_sleeps(session) > sleeps_before) return true;
    int status = 0;
    if (waitpid(session.child, &status, WNOHANG) == session.child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

/// Types `keys` and waits for the program's next key wait (pty_wait_for_key).
inline bool pty_type_and_wait(const PtySession& session, const std::string& keys) {
  long sleeps = pty_sleeps(session);
  return pty_type(session, keys) && pty_wait_for_key(session, sleeps);
}

/// Waits for the program to end, reading its output meanwhile (a program still
/// running after `limit` is killed); its exit status, -1 when it did not exit.
inline int pty_finish(PtySession& session, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pty_drain(session);
    pid_t ended = waitpid(session.child, &status, WNOHANG);
    if (ended == session.child || ended < 0) break;
    if (std::chrono::steady_clock::now() > deadline) kill(session.child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(session.master);
  close(session.slave);
  session = PtySession{};
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Ends a program that is still running (a benchmark that gave up on it).
inline void pty_kill(PtySession& session) {
  if (session.child > 0) kill(session.child, SIGKILL);
  pty_finish(session);
}
