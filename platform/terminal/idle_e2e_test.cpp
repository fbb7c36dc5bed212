// Waiting for a key costs nothing: the program blocks until a key, a resize or
// a break signal wakes it, and each of those acts at once.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "testing/tmux_pane.h"

namespace {

// The times the process was woken (its context switches) and its CPU time in
// clock ticks, from /proc.
struct ProcessCost {
  long wakeups = -1;
  long cpu_ticks = -1;
};

ProcessCost process_cost(const std::string& pid) {
  ProcessCost cost;
  std::istringstream status(read_text_file("/proc/" + pid + "/status"));
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    long count = 0;
    fields >> name >> count;
    if (name == "voluntary_ctxt_switches:" || name == "nonvoluntary_ctxt_switches:")
      cost.wakeups = (cost.wakeups < 0 ? 0 : cost.wakeups) + count;
  }
  std::string stat = read_text_file("/proc/" + pid + "/stat");
  std::istringstream after_name(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 13; ++i) after_name >> field;  // state .. cmajflt
  long user = 0, system = 0;
  after_name >> user >> system;
  cost.cpu_ticks = user + system;
  return cost;
}

TEST(IdleWait, WaitingForAKeyWakesNothingAndAResizeAndCtrlCActAtOnce) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "work/readme.txt", 100);
  pane.start("TERM=tmux-256color", "--drive=C=" + shell_quoted(pane.tree.root.string()), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  std::string shell = pane.pane_format("#{pane_pid}");
  std::string pid = run_command("pgrep -P " + shell).output;
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  ASSERT_FALSE(pid.empty());

  ProcessCost before = process_cost(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ProcessCost after = process_cost(pid);
  ASSERT_GE(before.wakeups, 0);
  EXPECT_EQ(after.wakeups, before.wakeups) << "woken while idle";
  EXPECT_EQ(after.cpu_ticks, before.cpu_ticks) << "CPU time while idle";

  // The signals still reach the wait: a resize shows the notice, Ctrl-C ends.
  run_command(pane.tmux + " resize-window -t e2e -x 70 -y 20");
  EXPECT_TRUE(pane.wait_for_text("at least 80 columns by 24 rows")) << pane.screen();
  run_command(pane.tmux + " resize-window -t e2e -x 80 -y 25");
  EXPECT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("C-c");
  ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 130);
}

}  // namespace
