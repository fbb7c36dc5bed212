// The built program in a real 80x25 tmux pane: the first screen as the
// terminal shows it, and Q ending the program with exit status 0.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "testing/harness.h"

namespace {

// A tmux server of this test's own, killed at the end.
struct TmuxPane {
  std::string socket;
  std::filesystem::path capture_file;

  explicit TmuxPane(const HostTree& tree)
      : socket("brimstave-core-" + tree.root.filename().string()), capture_file(tree.root / "pane.txt") {}
  ~TmuxPane() { tmux("kill-server"); }

  int tmux(const std::string& arguments) const {
    return std::system(("tmux -L " + socket + " " + arguments + " >/dev/null 2>&1").c_str());
  }

  // The pane's rows as text.
  std::vector<std::string> capture() const {
    std::system(("tmux -L " + socket + " capture-pane -p -t brim > '" + capture_file.string() + "' 2>/dev/null").c_str());
    std::ifstream in(capture_file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  std::string value(const std::string& format) const {
    std::system(("tmux -L " + socket + " display-message -p -t brim '" + format + "' > '" + capture_file.string() +
                 "' 2>/dev/null")
                    .c_str());
    std::ifstream in(capture_file);
    std::string text;
    std::getline(in, text);
    return text;
  }

  // Waits up to fifteen seconds for a row that contains `text`: on a loaded
  // machine the program may take seconds to start; a ready pane ends the wait at once.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      for (const std::string& row : capture())
        if (row.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

bool contains(const std::vector<std::string>& rows, size_t row, const std::string& text) {
  return row < rows.size() && rows[row].find(text) != std::string::npos;
}

TEST(FirstScreenEndToEnd, TmuxPaneShowsTheFirstScreenAndQEndsTheProgram) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  HostTree tree;
  make_directory_at(tree, "work/docs");
  make_file(tree, "work/readme.txt", 1500, Stamp{1990, 1, 1, 0, 0});
  TmuxPane pane(tree);
  // The shell writes the program's exit status where the test reads it.
  std::filesystem::path status_file = tree.root / "status.txt";
  std::string command = std::string(BRIMSTAVE_BINARY) + " --drive=C=" + tree.root.string() +
                        ",cluster=2048,free=4M; echo $? > " + status_file.string() + "; sleep 30";
  ASSERT_EQ(pane.tmux("new-session -d -s brim -x 80 -y 25 -c '" + (tree.root / "work").string() + "' '" + command + "'"),
            0);
  ASSERT_TRUE(pane.wait_for("Clear_marks"));

  std::vector<std::string> rows = pane.capture();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_TRUE(contains(rows, 0, "drive C")) << rows[0];
  EXPECT_TRUE(contains(rows, 1, "C:\\WORK")) << rows[1];
  EXPECT_TRUE(contains(rows, 1, "B.EXE Brimstave vs 3.52")) << rows[1];
  EXPECT_TRUE(contains(rows, 4, "DOCS         <DIR>  031588")) << rows[4];
  EXPECT_TRUE(contains(rows, 5, "README   TXT     2K 010190  0:00")) << rows[5];
  EXPECT_TRUE(contains(rows, 6, "If you are using this program")) << rows[6];
  EXPECT_TRUE(contains(rows, 22, "dir. size:    2K     disk left: 4096K")) << rows[22];
  EXPECT_TRUE(contains(rows, 24, "  Clear_marks Copy Delete Backup Move Rename Execute Shell View Quit")) << rows[24];
  EXPECT_EQ(pane.value("#{cursor_y},#{cursor_x}"), "2,1");

  pane.tmux("send-keys -t brim Q");
  std::string status;
  for (int i = 0; i < 300 && status.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(status_file) >> status;
  }
  EXPECT_EQ(status, "0");
}

}  // namespace
