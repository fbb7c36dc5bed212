#include "platform/signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
// of `sh -c kill -INT $$` run in it, 100 + signal when a signal ended it.
int run_interrupted_child() {
  pid_t pid = fork();
  if (pid == 0) {
    prepare_child_signals();
    execl("/bin/sh", "sh", "-c", "kill -INT $$; exit 0", static_cast<char*>(nullptr));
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
