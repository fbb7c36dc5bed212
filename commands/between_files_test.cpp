#include "commands/between_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/keyboard.h"
#include "testing/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDown = kKeyDown, kF9 = function_key(9), kHide = shift_function_key(3);
const char kContinue[] = "Continue with the next file? ";

// C:\WORK lists . .. A.TXT B.TXT C.TXT (or A.TXT alone), the right window
// C:\SAVE\ (empty); the program starts in C:\WORK.
struct LoopRun {
  HostTree tree;
  std::unique_ptr<Machine> machine;

  explicit LoopRun(int files = 3) {
    for (int i = 0; i < files; ++i)
      write_file(tree, std::string("WORK/") + static_cast<char>('A' + i) + ".TXT", byte_pattern(1000 * (i + 1), i + 1));
    make_directory_at(tree, "SAVE");
  }
  // Runs `keys`, then `after` and Q, with `typed` typed once `keys` were read,
  // while the command they start works, and `typed_later` once the first key
  // of `after` was read too.
  void run(std::vector<int> keys, const std::vector<int>& typed, const std::vector<int>& after,
           const std::vector<int>& typed_later = {}) {
    machine = program_machine(tree, RunSetup{.start = "WORK", .second = (tree.root / "SAVE").string()});
    ASSERT_NE(machine, nullptr);
    for (int key : typed) type_during_work(machine->console, key, keys.size());
    for (int key : typed_later) type_during_work(machine->console, key, keys.size() + 1);
    keys.insert(keys.end(), after.begin(), after.end());
    keys.push_back('Q');
    ASSERT_EQ(run_keys(*machine, keys), 0);
  }
  std::string names(const char* dir) const {
    std::string joined;
    for (const std::string& name : host_names_in(tree.root / dir)) joined += (joined.empty() ? "" : " ") + name;
    return joined;
  }
  int asked_to_continue() const {
    int times = 0;
    for (int i = find_screen(*machine, 24, kContinue); i >= 0; i = find_screen(*machine, 24, kContinue, i + 1)) ++times;
    return times;
  }
};

// The commands over many files, each run on All (Hide on the marked files,
// every file of the window) from the key that starts it to the one that
// answers its question.
struct Command {
  const char* name;
  std::vector<int> keys;
};
const Command kCommands[] = {
    {"copy", {'c', 'a', 'y'}},
    {"move", {'m', 'a', 'y'}},
    {"backup", {'b', 'y'}},
    {"delete", {kDown, kDown, 'd', 'a', 'y'}},
    {"hide", {kDown, kDown, kF9, kF9, kF9, kHide, 'm'}},
};
const Command kOneFileCommands[] = {
    {"copy", {'c', 'a', 'y'}},
    {"move", {'m', 'a', 'y'}},
    {"backup", {'b', 'y'}},
    {"delete", {kDown, kDown, 'd', 'a', 'y'}},
    {"hide", {kDown, kDown, kF9, kHide, 'm'}},
};

}  // namespace

// Esc typed during the first file, answered N: only that file went; each
// command then goes on to its own last steps. The Y typed after the Esc is
// read with it and dropped, so the question waits for its own answer.
TEST(BetweenFiles, EscAnsweredNoStopsEachCommandAfterItsFirstFile) {
  struct Case {
    std::vector<int> after;  // the answer, and the key for a message
    std::string work, save;  // what each directory holds afterwards
    std::string left, right;  // what each window then lists on the screen
  } cases[] = {
      {{'n'}, "A.TXT B.TXT C.TXT", "A.TXT", ". .. A.TXT B.TXT C.TXT", ". .. A.TXT"},
      {{'n'}, "B.TXT C.TXT", "A.TXT", ". .. B.TXT C.TXT", ". .. A.TXT"},
      {{'n', ' '}, "A.TXT B.TXT C.TXT", "A.TXT", ". .. A.TXT B.TXT C.TXT", ". .. A.TXT"},
      {{'n'}, "B.TXT C.TXT", "", ". .. B.TXT C.TXT", ". .."},
      {{'n'}, "A.TXT B.TXT C.TXT", "", ". .. A.TXT B.TXT C.TXT", ". .."},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(kCommands[c].name);
    LoopRun r;
    r.run(kCommands[c].keys, {kKeyEsc, 'y'}, cases[c].after);
    EXPECT_EQ(r.asked_to_continue(), 1);
    EXPECT_EQ(r.names("WORK"), cases[c].work);
    EXPECT_EQ(r.names("SAVE"), cases[c].save);
    const Snapshot& screen = last_screen(*r.machine);
    EXPECT_EQ(sorted_names(listed_names(screen, 1)), sorted_names(cases[c].left));
    EXPECT_EQ(sorted_names(listed_names(screen, 2)), sorted_names(cases[c].right));
    if (!cases[c].save.empty()) {
      EXPECT_EQ(file_bytes(r.tree.root / "SAVE" / "A.TXT"), byte_pattern(1000, 1));
    }
  }
  {
    SCOPED_TRACE("backup: aborted, the first file's archive bit cleared, the others' kept");
    LoopRun r;
    r.run(kCommands[2].keys, {kKeyEsc}, {'n', ' '});
    EXPECT_GT(find_screen(*r.machine, 24, waiting("Backup operation aborted")), 0);
    EXPECT_EQ(stored_dos_attrib(r.tree.root / "WORK" / "A.TXT"), "0x0");
    EXPECT_EQ(stored_dos_attrib(r.tree.root / "WORK" / "B.TXT"), "");
  }
  {
    SCOPED_TRACE("hide: the first file hidden, the others not");
    LoopRun r;
    r.run(kCommands[4].keys, {kKeyEsc}, {'n'});
    EXPECT_EQ(stored_dos_attrib(r.tree.root / "WORK" / "A.TXT"), "0x22");
    EXPECT_EQ(stored_dos_attrib(r.tree.root / "WORK" / "B.TXT"), "");
  }
}

// Y goes on with the next file, and a later Esc asks again.
TEST(BetweenFiles, EscAnsweredYesGoesOnUntilTheNextEsc) {
  LoopRun r;
  r.run(kCommands[0].keys, {kKeyEsc}, {'y', 'n'}, {kKeyEsc});
  EXPECT_EQ(r.asked_to_continue(), 2);
  EXPECT_EQ(r.names("SAVE"), "A.TXT B.TXT");
}

// Keys typed during the last file (here the only one), Esc among them, are
// dropped: no question is asked and no key runs a command afterwards (a D left
// over would start Delete, which the Q after it could not end).
TEST(BetweenFiles, KeysTypedDuringTheLastFileAreDropped) {
  const std::string work[] = {"A.TXT", "", "A.TXT", "", "A.TXT"};
  for (size_t c = 0; c < std::size(kOneFileCommands); ++c) {
    SCOPED_TRACE(kOneFileCommands[c].name);
    LoopRun r(1);
    r.run(kOneFileCommands[c].keys, {kKeyEsc, 'd', kKeyEnter}, {});
    EXPECT_EQ(r.asked_to_continue(), 0);
    EXPECT_EQ(r.names("WORK"), work[c]);
  }
}
