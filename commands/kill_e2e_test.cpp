// The built program killed with SIGKILL at many points of a large Copy over an
// old file, a Copy to a new name, a Backup of several files and a Move between
// two file systems: every file is its old self or whole afterwards, no partial
// file lists under any name, and a move's source is there unless its target is
// whole. The points are chosen by how far the program has read its source.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/tmux_pane.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBig = 32ull << 20;
// A move copies in blocks of 64 KiB: a larger file gives it time to be killed.
constexpr uint64_t kMoved = 64ull << 20;
const double kPoints[] = {0.05, 0.5, 0.95, 1.0};

// How far the process has read the file `path` it holds open; -1 when it holds it not.
int64_t read_position(pid_t pid, const fs::path& path) {
  std::error_code error;
  fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : fs::directory_iterator(fds, error)) {
    if (fs::read_symlink(fd.path(), error) != path || error) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
    for (std::string line; std::getline(info, line);)
      if (line.rfind("pos:", 0) == 0) return std::atoll(line.c_str() + 4);
  }
  return -1;
}

// The files a command reads one after the other, with their sizes taken
// before it starts (a move removes its source).
struct Reads {
  std::vector<fs::path> paths;
  std::vector<uint64_t> before;  ///< the bytes of all the files before each one
  explicit Reads(const std::vector<fs::path>& files) : paths(files) {
    uint64_t total = 0;
    for (const fs::path& path : files) {
      before.push_back(total);
      total += fs::file_size(path);
    }
    before.push_back(total);
  }
};

// Answers Y to the question on the pane, then kills the program with SIGKILL
// once it has read `bytes` of the files: a file it held open and holds no
// more, or one before the file it holds open, counts whole. If it never gets
// so far, it is killed once it has let go of the last one, or after 3 seconds
// (where a file was read too fast to be seen): any of these points is one to check.
void answer_and_kill_after_reading(TmuxPane& pane, const Reads& reads, uint64_t bytes) {
  int shell = std::atoi(pane.pane_format("#{pane_pid}").c_str());
  std::vector<pid_t> running = descendants_running(shell, BRIMSTAVE_BINARY);
  ASSERT_EQ(running.size(), 1u);
  // Sent beside the watch: a move copies faster than tmux hands on a key.
  std::thread answer([&pane] { pane.send("y"); });
  int last_open = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    uint64_t done = last_open >= 0 ? reads.before[last_open + 1] : 0;
    for (size_t i = 0; i < reads.paths.size(); ++i) {
      int64_t at = read_position(running[0], reads.paths[i]);
      if (at < 0) continue;
      last_open = static_cast<int>(i);
      done = reads.before[i] + static_cast<uint64_t>(at);
      break;
    }
    if (done >= bytes && last_open >= 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  kill(running[0], SIGKILL);
  answer.join();
}

// Starts the program on drive C over the tree, WORK in the left window and
// `right` in the right one, and gives it the command `keys` up to its `question`.
void start_command(TmuxPane& pane, const std::string& right, const std::string& keys, const std::string& question) {
  std::string root = pane.tree.root.string();
  // With the smallest pool, 75 more entries leave the copy a buffer of 512
  // bytes: many DOS calls a file, and time to be killed at each point.
  for (int i = 0; i < 75; ++i) make_file(pane.tree, "WORK/F" + std::to_string(i), 0);
  pane.start("", "--pool=12000 --drive=C=" + shell_quoted(root) + " " + shell_quoted(root + "/WORK") + " " +
                     shell_quoted(root + "/" + right),
             "WORK");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send(keys);
  ASSERT_TRUE(pane.wait_for_text(question)) << pane.screen();
}

// The entries of `dir` are `names`, each whole (as `whole` holds it) or, where
// `before` gives one, its old contents, or missing where it may be; a partial
// name may stand only for a whole copy (in the instant between its link and
// the rename that replaces an old file).
void expect_old_or_whole(const fs::path& dir, const std::map<std::string, std::string>& whole,
                         const std::map<std::string, std::string>& before) {
  for (const std::string& name : host_names_in(dir)) {
    std::string bytes = file_bytes(dir / name);
    if (name.rfind(".brimstave-partial-", 0) == 0) {
      bool of_a_whole_copy = false;
      for (const auto& [copy, contents] : whole) of_a_whole_copy = of_a_whole_copy || bytes == contents;
      EXPECT_TRUE(of_a_whole_copy) << name << " holds a partial copy";
      continue;
    }
    ASSERT_TRUE(whole.count(name) != 0) << name << " was never made";
    bool as_before = before.count(name) != 0 && before.at(name) == bytes;
    EXPECT_TRUE(bytes == whole.at(name) || as_before) << name << " is partial: " << bytes.size() << " bytes";
  }
  for (const auto& [name, contents] : before)
    EXPECT_TRUE(fs::exists(dir / name)) << name << " was lost";
}

bool archive_bit_cleared(const fs::path& path) {
  std::string stored = stored_dos_attrib(path);
  return !stored.empty() && (std::strtoul(stored.c_str() + stored.find('x') + 1, nullptr, 16) & 0x20) == 0;
}

}  // namespace

TEST(KilledForReal, ACopyOverAnOldFileOrToANewNameIsOldOrWhole) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  for (bool over_old : {true, false}) {
    for (double point : kPoints) {
      SCOPED_TRACE(testing::Message() << (over_old ? "over an old file" : "to a new name") << " at " << point);
      TmuxPane pane;
      write_file(pane.tree, "WORK/BIG.ISO", byte_pattern(kBig, 3));
      fs::create_directories(pane.tree.root / "SAVE");
      if (over_old) write_file(pane.tree, "SAVE/BIG.ISO", "old contents");
      std::string source = file_bytes(pane.tree.root / "WORK" / "BIG.ISO");
      Reads reads({pane.tree.root / "WORK" / "BIG.ISO"});
      start_command(pane, "SAVE", "Down Down c c", "Copy C:\\WORK\\BIG.ISO to C:\\SAVE\\ ?");
      answer_and_kill_after_reading(pane, reads, point * kBig);
      ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
      std::map<std::string, std::string> before;
      if (over_old) before["BIG.ISO"] = "old contents";
      expect_old_or_whole(pane.tree.root / "SAVE", {{"BIG.ISO", source}}, before);
      EXPECT_EQ(file_bytes(pane.tree.root / "WORK" / "BIG.ISO"), source);
    }
  }
}

// Three files backed up, one over an old backup: a file whose archive bit is
// cleared has its whole backup.
TEST(KilledForReal, ABackupLeavesEachFileOldOrWholeAndClearsNoBitWithoutIt) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  const std::vector<std::string> names = {"A.BIN", "B.BIN", "C.BIN"};
  for (double point : kPoints) {
    SCOPED_TRACE(testing::Message() << "at " << point << " of the three");
    TmuxPane pane;
    std::map<std::string, std::string> whole;
    std::vector<fs::path> sources;
    for (size_t i = 0; i < names.size(); ++i) {
      write_file(pane.tree, "WORK/" + names[i], byte_pattern(kBig / 4, static_cast<int>(i) + 2));
      whole[names[i]] = file_bytes(pane.tree.root / "WORK" / names[i]);
      sources.push_back(pane.tree.root / "WORK" / names[i]);
    }
    write_file(pane.tree, "SAVE/B.BIN", "old backup");
    Reads reads(sources);
    start_command(pane, "SAVE", "b", "Backup C:\\WORK\\ to C:\\SAVE\\ ?");
    answer_and_kill_after_reading(pane, reads, point * 3 * (kBig / 4));
    ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
    for (int i = 0; i < 75; ++i) whole["F" + std::to_string(i)] = "";  // the empty files are backed up too
    expect_old_or_whole(pane.tree.root / "SAVE", whole, {{"B.BIN", "old backup"}});
    for (const std::string& name : names) {
      if (archive_bit_cleared(pane.tree.root / "WORK" / name)) {
        EXPECT_EQ(file_bytes(pane.tree.root / "SAVE" / name), whole[name]) << name << " lost its bit without a backup";
      }
    }
  }
}

// A tmpfs mounted inside the drive: the move copies the file and removes its source.
TEST(KilledForReal, AMoveBetweenFileSystemsKeepsItsSourceUnlessItsTargetIsWhole) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  for (double point : kPoints) {
    SCOPED_TRACE(testing::Message() << "at " << point);
    TmuxPane pane;
    write_file(pane.tree, "WORK/BIG.ISO", byte_pattern(kMoved, 5));
    fs::path target_dir = pane.tree.root / "TM";
    fs::create_directories(target_dir);
    ScopedTmpfs tmpfs(target_dir, "96m");
    if (!tmpfs.mounted) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    std::string source = file_bytes(pane.tree.root / "WORK" / "BIG.ISO");
    Reads reads({pane.tree.root / "WORK" / "BIG.ISO"});
    start_command(pane, "TM", "Down Down m c", "Move C:\\WORK\\BIG.ISO to C:\\TM\\ ?");
    answer_and_kill_after_reading(pane, reads, point * kMoved);
    ASSERT_TRUE(pane.wait_for_text("ended")) << pane.screen();
    expect_old_or_whole(target_dir, {{"BIG.ISO", source}}, {});
    bool target_whole = fs::exists(target_dir / "BIG.ISO") && file_bytes(target_dir / "BIG.ISO") == source;
    if (!target_whole) {
      EXPECT_EQ(file_bytes(pane.tree.root / "WORK" / "BIG.ISO"), source) << "the source went without a whole target";
    }
  }
}
