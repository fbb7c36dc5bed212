// Random keys over a scratch tree, the program started again after each Q: no
// key may crash it or damage its pool, and no run may leave a block or a host
// descriptor behind. The draw is repeatable:
//   BRIMSTAVE_RANDOM_DRAW=D  the draw's number (default 1; a failure names the one it ran)
//   BRIMSTAVE_RANDOM_KEYS=N  the keys in all (default 10,000)
//   BRIMSTAVE_RANDOM_POOL=B  a pool of B bytes, for runs short of memory
//                            (default as start-up decides; about 12,000 is the least that starts)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

uint64_t number_from_environment(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// The keys a draw picks from: the main loop's keys and the editing keys (with
// Ins and Del, which nothing takes, and characters beyond ASCII), letters in
// both cases (commands and answers), and the characters of typed text: every one from 1 to 126 but
// Ctrl-C, which ends the program as the user asked.
struct KeyChoices {
  std::vector<int> table = {kKeyEnter, kKeyEsc,   kKeyTab,  kKeySpace,   kKeyBackspace, kKeyShiftTab,
                            kKeyHome,  kKeyUp,    kKeyPgUp, kKeyLeft,    kKeyRight,     kKeyEnd,
                            kKeyDown,  kKeyPgDn,  kKeyCtrlEnd, kKeyCtrlHome, 200 + 82, 200 + 83,
                            '/',       '+',       '-',      typed_character(0xD7), typed_character(0x82)};
  std::vector<int> letters;
  std::vector<int> text;
  KeyChoices() {
    for (int n = 1; n <= 10; ++n) {
      table.push_back(function_key(n));
      table.push_back(shift_function_key(n));
    }
    for (int ch = 'A'; ch <= 'Z'; ++ch) letters.insert(letters.end(), {ch, ch + 32});
    for (int ch = 1; ch <= 126; ++ch)
      if (ch != 3) text.push_back(ch);
  }
};

// The next keys of a draw: one of the table (half the time) or a letter, or a
// text of up to 12 characters ended by Enter, as a prompt takes it.
std::vector<int> draw_keys(std::mt19937_64& draw, const KeyChoices& choices) {
  auto pick = [&draw](const std::vector<int>& from) { return from[draw() % from.size()]; };
  int kind = static_cast<int>(draw() % 20);
  if (kind < 10) return {pick(choices.table)};
  if (kind < 17) return {pick(choices.letters)};
  std::vector<int> keys(1 + draw() % 12);
  for (int& key : keys) key = pick(choices.text);
  keys.push_back(kKeyEnter);
  return keys;
}

// C:\WORK with text and binary files, a read-only and a hidden one, and a
// directory with files; C:\SAVE with an older copy of one. No file may be run.
// Keys may rename, move or delete either directory: the next start finds the
// one that went made again as at first (an entry left under its name goes).
void make_scratch(const HostTree& tree) {
  if (!fs::is_directory(tree.root / "SAVE")) {
    fs::remove(tree.root / "SAVE");
    write_file(tree, "SAVE/A.TXT", "older");
  }
  if (fs::is_directory(tree.root / "WORK")) return;
  fs::remove(tree.root / "WORK");
  write_file(tree, "WORK/A.TXT", text_lines(5000));
  write_file(tree, "WORK/B.BIN", byte_pattern(3000, 2));
  write_file(tree, "WORK/EMPTY", "");
  write_file(tree, "WORK/RO.TXT", "read-only");
  store_dos_attrib(tree.root / "WORK" / "RO.TXT", "0x1");
  fs::permissions(tree.root / "WORK" / "RO.TXT", fs::perms(0444));
  write_file(tree, "WORK/HID.DAT", "hidden");
  store_dos_attrib(tree.root / "WORK" / "HID.DAT", "0x22");
  write_file(tree, "WORK/SUB/C.TXT", text_lines(200));
  write_file(tree, "WORK/SUB/D.PRG", byte_pattern(100, 3));
}

// A script outside every drive that ends at once: the host shell, and so COMSPEC.
std::string make_quick_shell(const HostTree& dir) {
  fs::path script = dir.root / "quick.sh";
  std::ofstream(script) << "#!/bin/sh\nexit 0\n";
  fs::permissions(script, fs::perms(0755));
  return script.string();
}

std::string key_names(const std::deque<int>& keys) {
  std::string names;
  for (int key : keys) names += std::to_string(key) + " ";
  return names;
}

}  // namespace

TEST(RandomKeys, NoKeyDamagesThePoolOrLeavesABlockOrDescriptor) {
  const uint64_t draw_number = number_from_environment("BRIMSTAVE_RANDOM_DRAW", 1);
  const uint64_t total = number_from_environment("BRIMSTAVE_RANDOM_KEYS", 10000);
  MemoryOptions memory;
  if (uint64_t pool = number_from_environment("BRIMSTAVE_RANDOM_POOL", 0); pool != 0)
    memory.pool_bytes = static_cast<uint32_t>(pool);
  // Printed before the first key, so that a crash or a sanitizer's report names it too.
  std::printf("random keys: BRIMSTAVE_RANDOM_DRAW=%llu BRIMSTAVE_RANDOM_KEYS=%llu\n",
              static_cast<unsigned long long>(draw_number), static_cast<unsigned long long>(total));
  std::fflush(stdout);
  SCOPED_TRACE("BRIMSTAVE_RANDOM_DRAW=" + std::to_string(draw_number));
  std::mt19937_64 draw(draw_number);
  const KeyChoices choices;
  HostTree tree, shell_dir;
  RunSetup setup{.start = "WORK", .second = (tree.root / "SAVE").string()};
  setup.host_environment = {"PATH=/usr/bin:/bin", "HOME=/root", "SHELL=" + make_quick_shell(shell_dir)};

  uint64_t sent = 0;
  int starts = 0;
  std::deque<int> recent;  // the last keys sent, for the report
  const int descriptors = open_descriptors();
  while (sent < total && !testing::Test::HasFailure()) {
    ++starts;
    const uint64_t sent_before = sent;
    make_scratch(tree);
    auto machine = program_machine(tree, setup);
    ASSERT_NE(machine, nullptr);
    Program& program = machine->program;
    HeadlessConsole& console = machine->console;
    // At every key wait the pool walks cleanly; then the next key is drawn.
    console.before_key = [&] {
      std::vector<PoolRef> used;
      if (!pool_walk(program.pool, used)) {
        ADD_FAILURE() << "the pool is damaged after key " << sent << " (the last: " << key_names(recent) << ")";
        return;  // no more keys: the run ends as by Ctrl-C
      }
      if (console.snapshots.size() > 8) console.snapshots.erase(console.snapshots.begin());
      if (!console.keys.empty() || sent == total) return;
      for (int key : draw_keys(draw, choices)) {
        if (sent == total) break;
        push_key(console, key);
        ++sent;
        recent.push_back(key);
        if (recent.size() > 40) recent.pop_front();
      }
    };
    int status = run_keys(*machine, {}, memory);
    if (sent == sent_before) {
      ADD_FAILURE() << "the program ended with " << status << " before it asked for a key";
    } else if (status == 0) {
      EXPECT_TRUE(check_pool_blocks(program)) << "after Q at key " << sent << " (the last: " << key_names(recent) << ")";
    } else {
      EXPECT_EQ(sent, total) << "the program ended with " << status << " at key " << sent << " (the last: "
                             << key_names(recent) << ")";
    }
    machine.reset();
    EXPECT_EQ(open_descriptors(), descriptors) << "descriptors left open at key " << sent;
  }
  std::printf("random keys: %llu sent over %d starts\n", static_cast<unsigned long long>(sent), starts);
  EXPECT_GT(starts, 1);
}
