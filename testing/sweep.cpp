#include "testing/sweep.h"

#include "core/keyboard.h"
#include "core/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A sweep that has not ended by then is a scenario that never stops calling.
constexpr uint32_t kMostRuns = 5000;
// Enough to answer every message and cancel every prompt a failure may bring.
constexpr int kAnswerKeys = 12;

std::string fault_name(const SweepFault& fault) {
  std::string name = fault.pool ? "pool request"
                     : fault.host ? "host call kind " + std::to_string(static_cast<int>(fault.host_call)) +
                                        (fault.interrupt ? ", Ctrl-C" : ", errno " + std::to_string(fault.error))
                                  : "DOS call kind " + std::to_string(static_cast<int>(fault.call));
  if (fault.short_move) name += ", short";
  if (fault.persistent) name += ", persistent";
  return name;
}

void arm(Program& program, const SweepFault& fault, uint32_t nth) {
  if (fault.pool) pool_inject_fault(program.pool, nth, fault.persistent);
  else if (fault.host) dos_inject_host_fault(program.dos, {fault.host_call, nth, fault.error, fault.persistent, fault.interrupt});
  else dos_inject_fault(program.dos, {fault.call, nth, fault.persistent, fault.short_move});
}

uint32_t fired(const Program& program, const SweepFault& fault) {
  if (fault.host) return dos_host_faults_fired(program.dos, fault.host_call);
  return fault.pool ? program.pool.faults.refused : dos_faults_fired(program.dos, fault.call);
}

// The blocks the records reach, with what each can hold, in order.
std::vector<std::pair<PoolRef, uint32_t>> reached_sizes(Program& program) {
  std::vector<std::pair<PoolRef, uint32_t>> sizes;
  for (PoolRef block : program_blocks(program)) sizes.emplace_back(block, pool_block_capacity(program.pool, block));
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

using Entries = std::map<std::string, std::string>;

// True when a screen from `first` on waited with a message for its key.
bool message_shown(const Machine& machine, size_t first) {
  const std::vector<Snapshot>& screens = machine.console.snapshots;
  for (size_t i = first; i < screens.size(); ++i)
    for (int row = 0; row < kScreenRows; ++row)
      if (row_text(screens[i], row).find("Press any key to continue") != std::string::npos) return true;
  return false;
}

// An entry as DOS reads it (tree_entries gives the host's view, its stored
// value last): beside a read-only mode a file's stored read-only bit says
// nothing more, a stored archive bit alone is what a file without one shows,
// and a stored 10h a directory's.
std::string dos_state(const std::string& name, const std::string& entry) {
  size_t blank = entry.rfind(' ');
  std::string head = entry.substr(0, blank), stored = entry.substr(blank + 1);
  bool directory = name.back() == '/';
  if (stored.empty()) return head;
  char* end = nullptr;
  unsigned long value = std::strtoul(stored.c_str(), &end, 16);
  if (!stored.starts_with("0x") || *end != '\0') return entry;
  if (!directory && head.ends_with(" read-only")) value &= ~1UL;
  if (value == (directory ? 0x10UL : 0x20UL)) return head;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%lx", value);
  return head + " " + hex;
}

// Every entry is as it was before the command or as the clean run leaves it,
// and with no message shown as the clean run leaves it; none is a temporary.
void check_entries(const Sweep& sweep, const Entries& before, const Entries& now, const Entries& clean,
                   bool fired_unreported) {
  auto state = [](const Entries& entries, const std::string& name) {
    auto at = entries.find(name);
    return at == entries.end() ? std::string("absent") : dos_state(name, at->second);
  };
  Entries names = before;
  names.insert(now.begin(), now.end());
  names.insert(clean.begin(), clean.end());
  for (const auto& [name, unused] : now)
    if (std::filesystem::path(name).filename().string().rfind(".brimstave-", 0) == 0)
      ADD_FAILURE() << "the temporary " << name << " was left";
  for (const auto& [name, unused] : names) {
    if (std::find(sweep.judged_by_scenario.begin(), sweep.judged_by_scenario.end(), name) !=
        sweep.judged_by_scenario.end())
      continue;
    std::string is = state(now, name), was = state(before, name), ends = state(clean, name);
    EXPECT_TRUE(is == was || is == ends) << name << " is " << is << ", not as before (" << was
                                         << ") nor as a clean run leaves it (" << ends << ")";
    EXPECT_TRUE(!fired_unreported || is == ends)
        << "the failure showed no message, yet " << name << " is " << is << ", not " << ends << " as a clean run leaves it";
  }
}

// Runs the main loop over `keys` and Q; false after reporting that Q did not end it.
bool loop_ends(Machine& machine, std::vector<int> keys) {
  keys.push_back('Q');
  for (int key : keys) push_key(machine.console, key);
  try {
    run_main_loop(machine.program);
  } catch (const ProgramEnded& ended) {
    ADD_FAILURE() << "Q did not end the program (status " << ended.status << ")";
    return false;
  }
  return true;
}

// After the command the program goes on: F1 shows the help text, Esc brings
// back every listing it covered, and Q ends the program.
void check_keys_work(Machine& machine) {
  Program& program = machine.program;
  auto help_shown = [&program] {
    return window_record(program, 1).content == kHelp || window_record(program, 2).content == kHelp;
  };
  if (!loop_ends(machine, {kKeyEsc, function_key(1)})) return;
  EXPECT_TRUE(help_shown()) << "F1 showed no help text";
  if (!loop_ends(machine, {kKeyEsc})) return;
  for (int w : {1, 2})
    EXPECT_TRUE(window_record(program, w).entries == 0 || window_record(program, w).content == kListing)
        << "Esc left window " << w << " covered";
}

// A machine on a fresh tree that has run the keys before the command, with
// the command's keys and the answers queued; null after reporting why not.
std::unique_ptr<Machine> machine_at_command(const Sweep& sweep, const HostTree& tree) {
  if (sweep.make_tree) sweep.make_tree(tree);
  auto machine = program_machine(tree, sweep.setup);
  if (machine == nullptr) {
    ADD_FAILURE() << "the machine cannot start";
    return nullptr;
  }
  std::vector<int> keys = sweep.keys_before;
  keys.push_back('Q');
  if (run_keys(*machine, keys, MemoryOptions{.pool_bytes = sweep.pool_bytes}) != 0) {
    ADD_FAILURE() << "the program did not reach the command";
    return nullptr;
  }
  for (int key : sweep.keys) push_key(machine->console, key);
  for (int i = 0; i < kAnswerKeys; ++i) push_key(machine->console, kKeyEsc);
  return machine;
}

// Runs the command; false after reporting that the program ended in it,
// unless it ended at a Ctrl-C the run brought (`ended_by_break`).
bool command_returns(const Sweep& sweep, Machine& machine, bool interrupted = false, bool* ended_by_break = nullptr) {
  try {
    sweep.command(machine);
  } catch (const ProgramEnded& ended) {
    if (interrupted && ended.status == 130) {
      *ended_by_break = true;
      return true;
    }
    ADD_FAILURE() << "the program ended with status " << ended.status << " (out of keys?)";
    return false;
  }
  return true;
}

// The entries of the tree after a run where nothing fails.
Entries clean_run(const Sweep& sweep) {
  SCOPED_TRACE("the run where nothing fails");
  HostTree tree;
  auto machine = machine_at_command(sweep, tree);
  if (machine == nullptr || !command_returns(sweep, *machine)) return {};
  return tree_entries(tree);
}

// One run with the Nth call failing, checked against the clean run's entries; false when the fault did not fire.
bool run_once(const Sweep& sweep, const SweepFault& fault, uint32_t nth, const Entries& clean) {
  SCOPED_TRACE(fault_name(fault) + " failing at " + std::to_string(nth));
  HostTree tree;
  auto machine = machine_at_command(sweep, tree);
  if (machine == nullptr) return false;
  Program& program = machine->program;
  int descriptors = open_descriptors();
  Entries entries_before = tree_entries(tree);
  size_t screens_before = machine->console.snapshots.size();
  std::vector<std::pair<PoolRef, uint32_t>> blocks_before = reached_sizes(program);
  uint32_t reads_before = dos_calls(program.dos, DosCall::find_first);
  uint32_t fired_before = fired(program, fault);
  arm(program, fault, nth);
  bool ended = false;
  if (!command_returns(sweep, *machine, fault.interrupt, &ended)) return false;
  SweepRun run{fault, nth, fired(program, fault) != fired_before};
  if (fault.pool) pool_inject_fault(program.pool, 0);
  else dos_clear_faults(program.dos);
  machine->console.keys.clear();
  if (ended) {
    EXPECT_EQ(open_descriptors(), descriptors) << "a host descriptor was left open";
    check_entries(sweep, entries_before, tree_entries(tree), clean, false);
    return run.fired;
  }

  // A command that read no directory gives back all it took: its records reach
  // none but blocks they reached before, each as large as it was (checked only
  // on a sound pool, whose faults say more).
  bool read_directory = dos_calls(program.dos, DosCall::find_first) != reads_before;
  if (check_pool_blocks(program) && !read_directory) {
    for (const auto& block : reached_sizes(program))
      EXPECT_TRUE(std::binary_search(blocks_before.begin(), blocks_before.end(), block))
          << "no directory was read, yet block " << block.first << " of " << block.second << " bytes is new";
  }
  EXPECT_EQ(open_descriptors(), descriptors) << "a host descriptor was left open";
  // A host call's failure is told, or not, as the DOS call's that it failed in.
  DosCall failed = fault.host ? dos_host_fault_dos_call(program.dos, fault.host_call) : fault.call;
  bool reported =
      fault.pool || std::find(sweep.unreported.begin(), sweep.unreported.end(), failed) == sweep.unreported.end();
  check_entries(sweep, entries_before, tree_entries(tree), clean,
                run.fired && reported && !message_shown(*machine, screens_before));
  if (sweep.check_files) sweep.check_files(tree, *machine, run);
  check_keys_work(*machine);
  return run.fired;
}

int sweep_with(const Sweep& sweep, const SweepFault& fault, const Entries& clean) {
  uint32_t nth = 1;
  while (run_once(sweep, fault, nth, clean) && !testing::Test::HasFatalFailure()) {
    if (++nth > kMostRuns) {
      ADD_FAILURE() << fault_name(fault) << ": still firing after " << kMostRuns << " runs";
      break;
    }
  }
  return static_cast<int>(nth);
}

}  // namespace

int sweep_faults(const Sweep& sweep, const SweepFault& fault) { return sweep_with(sweep, fault, clean_run(sweep)); }

int sweep_every_fault(const Sweep& sweep) {
  std::vector<SweepFault> faults;
  for (bool persistent : {false, true}) {
    for (int kind = 0; kind < kDosCallKinds; ++kind)
      faults.push_back({.call = static_cast<DosCall>(kind), .persistent = persistent});
    faults.push_back({.pool = true, .persistent = persistent});
  }
  faults.push_back({.call = DosCall::read, .short_move = true});
  faults.push_back({.call = DosCall::write, .short_move = true});
  faults.push_back({.host = true});
  faults.push_back({.host = true, .interrupt = true});
  faults.push_back({.persistent = true, .host = true, .host_call = HostCall::any_create, .error = ENOSPC});
  Entries clean = clean_run(sweep);
  int runs = 0;
  for (const SweepFault& fault : faults) runs += sweep_with(sweep, fault, clean);
  return runs;
}

bool check_pool_blocks(Program& program) {
  std::vector<PoolRef> used;
  if (!pool_walk(program.pool, used)) {
    ADD_FAILURE() << "the pool's blocks are damaged";
    return false;
  }
  std::vector<PoolRef> reached = program_blocks(program);
  std::sort(reached.begin(), reached.end());
  bool sound = true;
  auto expect = [&sound](bool holds, const std::string& what) {
    if (!holds) ADD_FAILURE() << what;
    sound = sound && holds;
  };
  expect(std::adjacent_find(reached.begin(), reached.end()) == reached.end(), "a block is reached twice");
  for (PoolRef block : used)
    expect(std::binary_search(reached.begin(), reached.end(), block), "block " + std::to_string(block) + " leaked");
  for (PoolRef block : reached)
    expect(std::binary_search(used.begin(), used.end(), block), "block " + std::to_string(block) + " reached but free");
  return sound;
}

int open_descriptors() {
  std::filesystem::directory_iterator descriptors("/proc/self/fd");
  return static_cast<int>(std::distance(begin(descriptors), end(descriptors)));
}

std::vector<PoolRef> program_blocks(Program& program) {
  std::vector<PoolRef> blocks;
  auto reach = [&blocks](PoolRef block) {
    if (block != 0) blocks.push_back(block);
  };
  for (PoolRef block : program.screen.windows) reach(block);
  for (int w : {1, 2, 4}) {
    PoolRef record = program.windows.window_table[w];
    reach(record);
    if (record == 0) continue;
    DirWindow& window = window_record(program, w);
    reach(window.disk_space);
    reach(window.path);
    reach(window.entries);
    if (window.entries == 0) continue;
    int room = table_room(program.pool, window.entries);
    for (int i = 1; i <= room && table_slot(program.pool, window.entries, i) != 0; ++i)
      reach(table_slot(program.pool, window.entries, i));
  }
  return blocks;
}
