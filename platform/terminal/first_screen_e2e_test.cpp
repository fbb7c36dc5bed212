// The first screen of the whole program, as the system call trace sees it
// reach the terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host_tools.h"
#include "testing/harness.h"

namespace {

// Reads what the program in `session` writes until `text` came; false when
// it ended or a minute passed first.
bool wait_for_output(const PtySession& session, const std::string& text) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    char buffer[65536];
    ssize_t n = read(session.master, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
    if (out.find(text) != std::string::npos) return true;
    int status = 0;
    if (n <= 0 && waitpid(session.child, &status, WNOHANG) == session.child) return false;
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The writes to the terminal before the program read its first key, as
// strace shows them, one a line.
std::vector<std::string> writes_before_first_key(const std::string& trace_path) {
  std::vector<std::string> writes;
  std::ifstream trace(trace_path);
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("read(0,", 0) == 0) break;
    if (line.rfind("write(1,", 0) == 0) writes.push_back(line);
  }
  return writes;
}

// The DOS calls made while the first screen is drawn (the header's free
// space, the listing) offer it to the terminal, but it goes out whole, in one
// write, when the program first waits for a key: no half-drawn screen first.
TEST(FirstScreen, ReachesTheTerminalAsOneWrite) {
  if (run_command("strace -o /dev/null true 2>&1").status != 0) GTEST_SKIP() << "strace cannot trace here";
  HostTree tree;
  make_file(tree, "shown/LISTED", 100);
  make_file(tree, "shown/Long file name.text", 100);
  std::string trace = (tree.root / "trace").string();
  PtySession session;
  // The leak checker of a sanitizer build cannot run under a tracer.
  ASSERT_TRUE(pty_start(session, {"strace", "-o", trace, "-e", "trace=read,write", "-e", "signal=none", "-s",
                                  "65536", "-E", "LANG=C.UTF-8", "-E", "ASAN_OPTIONS=detect_leaks=0", BRIMSTAVE_BINARY, (tree.root / "shown").string()}));
  bool shown = wait_for_output(session, "LISTED");
  pty_type(session, "Q");
  EXPECT_EQ(pty_finish(session), 0);
  ASSERT_TRUE(shown);

  // Setting the terminal's modes takes a few writes of some dozen bytes each; a frame of cells is far longer.
  int frames = 0;
  for (const std::string& write : writes_before_first_key(trace))
    if (write.size() > 200) {
      ++frames;
      EXPECT_NE(write.find("LISTED"), std::string::npos) << write;
      EXPECT_NE(write.find("Clear_marks"), std::string::npos) << write;  // the menu, drawn last
    }
  EXPECT_EQ(frames, 1);
}

}  // namespace
