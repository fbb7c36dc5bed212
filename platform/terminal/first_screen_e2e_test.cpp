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

// The frames the program at `start_dirs` sent to its terminal before it read
// its first key, waiting for `last_text` to show first. Setting the
// terminal's modes takes a few writes of some dozen bytes each; a frame of
// cells is far longer.
std::vector<std::string> first_frames(const HostTree& tree, const std::vector<std::string>& start_dirs,
                                      const std::string& last_text) {
  std::string trace = (tree.root / "trace").string();
  // The leak checker of a sanitizer build cannot run under a tracer.
  std::vector<std::string> argv = {"strace", "-o", trace, "-e", "trace=read,write", "-e", "signal=none", "-s", "65536",
                                   "-E", "LANG=C.UTF-8", "-E", "ASAN_OPTIONS=detect_leaks=0", BRIMSTAVE_BINARY};
  for (const std::string& dir : start_dirs) argv.push_back((tree.root / dir).string());
  PtySession session;
  if (!pty_start(session, argv)) return {"(not started)"};
  bool shown = wait_for_output(session, last_text);
  pty_type(session, "Q");
  EXPECT_EQ(pty_finish(session), 0);
  EXPECT_TRUE(shown) << last_text;
  std::vector<std::string> frames;
  for (const std::string& write : writes_before_first_key(trace))
    if (write.size() > 200) frames.push_back(write);
  return frames;
}

// The DOS calls made while the first screen is drawn (the header's free
// space, the listing) offer it to the terminal, but it goes out whole, in one
// write, when the program first waits for a key: no half-drawn screen first.
TEST(FirstScreen, ReachesTheTerminalAsOneWrite) {
  if (run_command("strace -o /dev/null true 2>&1").status != 0) GTEST_SKIP() << "strace cannot trace here";
  HostTree tree;
  make_file(tree, "shown/LISTED", 100);
  make_file(tree, "shown/Long file name.text", 100);
  // Drawing that stalls past the progress interval on a loaded machine shows
  // a second frame; a screen offered mid-draw gives two frames every time.
  std::vector<std::string> frames;
  for (int attempt = 0; attempt < 3 && frames.size() != 1; ++attempt) frames = first_frames(tree, {"shown"}, "LISTED");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find("LISTED"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("Clear_marks"), std::string::npos) << frames[0];  // the menu, drawn last
}

// A second start directory, which may be large, is read after the first
// screen is drawn: that screen is shown whole before the reading, not held
// back until the second listing is there.
TEST(FirstScreen, IsShownWholeBeforeASecondStartDirectoryIsRead) {
  if (run_command("strace -o /dev/null true 2>&1").status != 0) GTEST_SKIP() << "strace cannot trace here";
  HostTree tree;
  make_file(tree, "shown/LISTED", 100);
  make_file(tree, "second/SECOND", 100);
  std::vector<std::string> frames = first_frames(tree, {"shown", "second"}, "SECOND");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].find("LISTED"), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("Clear_marks"), std::string::npos) << frames[0];
  EXPECT_EQ(frames[0].find("SECOND"), std::string::npos) << frames[0];
  EXPECT_NE(frames[1].find("SECOND"), std::string::npos) << frames[1];
}

}  // namespace
