#include "platform/signals.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace {

// Signal state: written by the handlers or before the terminal is set up.
volatile sig_atomic_t g_break_signal = 0;
volatile sig_atomic_t g_breaks_received = 0;  // SIGTERM and SIGHUP so far, to be passed on to a child
volatile sig_atomic_t g_last_break = 0;       // the latest of them
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_restore_armed = 0;
int g_restore_fd = -1;
struct termios g_restore_modes;
char g_restore_bytes[256];
size_t g_restore_length = 0;
// What SIGINT and SIGQUIT did before a child's run, put back after it; the
// same for SIGTSTP and SIGCONT around a handover of the terminal.
struct sigaction g_saved_interrupt;
struct sigaction g_saved_quit;
struct sigaction g_saved_stop;
struct sigaction g_saved_continue;
bool g_handover = false;
// The terminal library's Ctrl-Z handler, and what is written around it.
struct sigaction g_library_stop;
int g_stop_fd = -1;
char g_stop_before[64], g_stop_after[64];

// Every signal whose default action ends the process and that comes from
// outside the program's own work (a user, a timer, a limit) ends it through
// the break flag, as Ctrl-C does: the terminal is put back and half-written
// files are removed. The real-time signals, which end it too, are added in
// add_break_signals (their numbers are known only at run time).
constexpr int kBreakSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                 SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
// The program's own faults: nothing can safely go on, so the terminal is put
// back and the process ends as the signal would have ended it.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void on_break(int signal_number) {
  if (g_break_signal == 0) g_break_signal = signal_number;
  // Only these two are passed on to a running child: the others are this
  // program's own (a timer, a limit, a user signal) and mean nothing to it.
  if (signal_number == SIGTERM || signal_number == SIGHUP) {
    g_last_break = signal_number;
    g_breaks_received = g_breaks_received + 1;
  }
}

void on_continue(int) { g_continued = 1; }

void write_bytes(int fd, const char* bytes) {
  size_t length = strlen(bytes), done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Only async-signal-safe calls of its own; the library's handler is made to be called here.
void on_stop(int signal_number, siginfo_t* info, void* context) {
  int saved_errno = errno;
  write_bytes(g_stop_fd, g_stop_before);
  if ((g_library_stop.sa_flags & SA_SIGINFO) != 0) g_library_stop.sa_sigaction(signal_number, info, context);
  else g_library_stop.sa_handler(signal_number);
  write_bytes(g_stop_fd, g_stop_after);
  errno = saved_errno;
}

// Ctrl-Z with the default action around the bytes: the signal is raised
// again with the default action and stops the process once it is unblocked.
void on_default_stop(int signal_number) {
  int saved_errno = errno;
  write_bytes(g_stop_fd, g_stop_before);
  struct sigaction mine;
  struct sigaction standard;
  memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal_number, &standard, &mine);
  raise(signal_number);
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, &old);  // stopped here until SIGCONT
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(signal_number, &mine, nullptr);
  write_bytes(g_stop_fd, g_stop_after);
  errno = saved_errno;
}

// The bytes the stop handlers write, changed while neither can run.
void set_stop_bytes(int fd, const char* before, const char* after) {
  g_stop_fd = fd;
  strncpy(g_stop_before, before, sizeof g_stop_before - 1);
  strncpy(g_stop_after, after, sizeof g_stop_after - 1);
}

// Only there to end the wait of wait_for_child.
void on_child(int) {}

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise.
void on_fatal(int signal_number) {
  if (g_restore_armed) {
    g_restore_armed = 0;
    size_t done = 0;
    while (done < g_restore_length) {
      ssize_t n = write(g_restore_fd, g_restore_bytes + done, g_restore_length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    tcsetattr(g_restore_fd, TCSANOW, &g_restore_modes);
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void add_break_signals(sigset_t& set) {
  for (int s : kBreakSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
}

void install_signal_handlers() {
  // SA_RESTART: the host calls of the DOS layer need not expect EINTR; the
  // console's key wait (ppoll) is interrupted all the same.
  sigset_t breaks;
  sigemptyset(&breaks);
  add_break_signals(breaks);
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&breaks, s) == 1) set_handler(s, on_break, SA_RESTART);
  // SA_NODEFER lets the handler re-raise the signal it is handling.
  for (int s : kFatalSignals) set_handler(s, on_fatal, SA_NODEFER);
  // A write into a pipe that nobody reads fails with EPIPE and is reported as
  // any failed write is, instead of ending the program at that write.
  set_handler(SIGPIPE, SIG_IGN, 0);
}

void ignore_file_size_signal() { set_handler(SIGXFSZ, SIG_IGN, 0); }

int break_signal() { return g_break_signal; }

void remember_terminal_modes(int fd) {
  g_restore_armed = 0;
  g_restore_fd = tcgetattr(fd, &g_restore_modes) == 0 ? fd : -1;
}

void arm_terminal_restore(const char* reset) {
  g_restore_armed = 0;
  if (g_restore_fd < 0) return;
  g_restore_length = strnlen(reset, sizeof g_restore_bytes - 1);
  memcpy(g_restore_bytes, reset, g_restore_length);
  g_restore_armed = 1;
}

void disarm_terminal_restore() { g_restore_armed = 0; }

void wrap_stop_handler(int fd, const char* before, const char* after) {
  struct sigaction current;
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return;
  bool wrapped = (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == on_stop;
  if (!wrapped && ((current.sa_flags & SA_SIGINFO) == 0 &&
                   (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)))
    return;
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &old);
  set_stop_bytes(fd, before, after);
  if (!wrapped) {
    g_library_stop = current;
    struct sigaction action = current;
    action.sa_sigaction = on_stop;
    action.sa_flags = (current.sa_flags & SA_RESTART) | SA_SIGINFO;
    sigaction(SIGTSTP, &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void restore_terminal_modes() {
  if (g_restore_fd >= 0) tcsetattr(g_restore_fd, TCSANOW, &g_restore_modes);
}

void begin_child_wait() {
  sigaction(SIGINT, nullptr, &g_saved_interrupt);
  sigaction(SIGQUIT, nullptr, &g_saved_quit);
  set_handler(SIGINT, SIG_IGN, 0);
  set_handler(SIGQUIT, SIG_IGN, 0);
}

void prepare_child_signals() {
  sigset_t defaults;
  sigemptyset(&defaults);
  add_break_signals(defaults);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGPIPE);
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&defaults, s) == 1) set_handler(s, SIG_DFL, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Race-free: the signals that end the wait are blocked except inside
// sigsuspend, so none can slip in between the test and the wait.
void wait_for_child(pid_t pid) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (int s : {SIGCHLD, SIGTERM, SIGHUP}) sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  struct sigaction saved_child;
  sigaction(SIGCHLD, nullptr, &saved_child);
  set_handler(SIGCHLD, on_child, 0);
  sigset_t waiting = old;
  for (int s : {SIGCHLD, SIGTERM, SIGHUP}) sigdelset(&waiting, s);
  sig_atomic_t passed_on = g_breaks_received;
  for (;;) {
    int status;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (g_breaks_received != passed_on) {
      passed_on = g_breaks_received;
      kill(pid, g_last_break);
    }
    if (ended == 0) sigsuspend(&waiting);
  }
  sigaction(SIGCHLD, &saved_child, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void end_child_wait() {
  sigaction(SIGINT, &g_saved_interrupt, nullptr);
  sigaction(SIGQUIT, &g_saved_quit, nullptr);
}

void begin_terminal_handover() {
  if (g_handover) return;  // the terminal library's handlers are saved already
  g_handover = true;
  sigaction(SIGTSTP, nullptr, &g_saved_stop);
  sigaction(SIGCONT, nullptr, &g_saved_continue);
  set_handler(SIGTSTP, SIG_DFL, 0);
  set_handler(SIGCONT, on_continue, SA_RESTART);
  g_continued = 0;
}

void end_terminal_handover() {
  if (!g_handover) return;
  g_handover = false;
  sigaction(SIGTSTP, &g_saved_stop, nullptr);
  sigaction(SIGCONT, &g_saved_continue, nullptr);
}

void begin_stop_writes(int fd, const char* before, const char* after) {
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &old);
  set_stop_bytes(fd, before, after);
  set_handler(SIGTSTP, on_default_stop, SA_RESTART);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void end_stop_writes() { set_handler(SIGTSTP, SIG_DFL, 0); }

bool take_continue_signal() {
  bool continued = g_continued != 0;
  g_continued = 0;
  return continued;
}
