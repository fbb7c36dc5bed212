#include "platform/signals.h"

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs `body` in a forked process (so that its signal handling stays out of
// the test runner) and returns its exit status.
int in_own_process(int (*body)()) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A child started between begin_child_wait and end_child_wait: the exit status
// of `sh -c kill -SIGNAL $$` run in it, 100 + signal when a signal ended it.
int run_interrupted_child(int signal_number = SIGINT) {
  pid_t pid = fork();
  if (pid == 0) {
    prepare_child_signals();
    std::string script = "kill -" + std::to_string(signal_number) + " $$; exit 0";
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(99);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(Signals, BreakSignalsOnlySetTheFlag) {
  int status = in_own_process([] {
    install_signal_handlers();
    if (break_signal() != 0) return 1;
    raise(SIGTERM);
    raise(SIGINT);  // the first one stays
    return break_signal() == SIGTERM ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// Every signal from outside whose default would end the process (Ctrl-\, the
// timers, the limits, the user and real-time signals) only sets the flag, so
// the program ends with the clean-up of Ctrl-C; SIGPIPE is ignored.
TEST(Signals, EverySignalThatWouldEndTheProgramSetsTheFlag) {
  static int signal_number;
  for (int s : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT,
                SIGRTMIN, SIGRTMAX, SIGPIPE}) {
    signal_number = s;
    int status = in_own_process([] {
      install_signal_handlers();
      raise(signal_number);
      return break_signal();
    });
    EXPECT_EQ(status, signal_number == SIGPIPE ? 0 : signal_number) << strsignal(signal_number);
  }
}

// A child program gets the default handling of what this program catches or
// ignores: Ctrl-C and Ctrl-\ end it, and so do SIGPIPE, SIGXFSZ and SIGUSR1.
TEST(Signals, AChildGetsTheDefaultHandlingBack) {
  static int signal_number;
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1}) {
    signal_number = s;
    int status = in_own_process([] {
      struct rlimit no_core = {0, 0};  // SIGQUIT and SIGXFSZ would leave a core file
      setrlimit(RLIMIT_CORE, &no_core);
      install_signal_handlers();
      ignore_file_size_signal();
      begin_child_wait();
      int ended_by = run_interrupted_child(signal_number) - 100;
      end_child_wait();
      return ended_by == signal_number && break_signal() == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << strsignal(signal_number);
  }
}

TEST(Signals, CtrlCGoesToTheChildWhileTheProgramWaits) {
  int status = in_own_process([] {
    install_signal_handlers();
    begin_child_wait();
    raise(SIGINT);  // ignored here while a child runs
    if (break_signal() != 0) return 1;
    if (run_interrupted_child() != 100 + SIGINT) return 2;  // the child ends as Ctrl-C ends it
    end_child_wait();
    if (break_signal() != 0) return 3;
    raise(SIGINT);
    return break_signal() == SIGINT ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

TEST(Signals, AfterAChildInterruptsAreHandledAsBefore) {
  int status = in_own_process([] {
    signal(SIGINT, SIG_DFL);  // no handlers installed, as in a test process
    begin_child_wait();
    end_child_wait();
    raise(SIGINT);  // must end this process as before, not set a break flag
    return 0;
  });
  EXPECT_EQ(status, 100 + SIGINT);
}

}  // namespace

namespace {

void custom_stop_handler(int) {}

TEST(Signals, SigtermWhileAChildRunsIsPassedOnToIt) {
  int status = in_own_process([] {
    alarm(10);  // a wait that never ends fails the test instead of hanging it
    install_signal_handlers();
    begin_child_wait();
    pid_t pid = fork();
    if (pid == 0) {
      prepare_child_signals();
      // The child sends SIGTERM to this process and then ends by the one it gets
      // passed on (or by itself after 5 s, so that a failed test leaves nothing running).
      execl("/bin/sh", "sh", "-c",
            "trap 'exit 0' TERM; kill -TERM $PPID; i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done; exit 9",
            static_cast<char*>(nullptr));
      _exit(99);
    }
    wait_for_child(pid);
    end_child_wait();
    return break_signal() == SIGTERM ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// While a child has the terminal, Ctrl-Z stops this process as by default and
// SIGCONT only sets a flag; afterwards the earlier handlers are back.
TEST(Signals, TerminalHandoverStopsByDefaultAndPutsTheHandlersBack) {
  int status = in_own_process([] {
    signal(SIGTSTP, custom_stop_handler);
    begin_terminal_handover();
    begin_terminal_handover();  // a second call keeps the saved handlers
    struct sigaction action;
    sigaction(SIGTSTP, nullptr, &action);
    if (action.sa_handler != SIG_DFL) return 1;
    if (take_continue_signal()) return 2;
    raise(SIGCONT);
    if (!take_continue_signal() || take_continue_signal()) return 3;
    end_terminal_handover();
    sigaction(SIGTSTP, nullptr, &action);
    return action.sa_handler == custom_stop_handler ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
