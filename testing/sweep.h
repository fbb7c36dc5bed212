#pragma once
// Fault sweeps: one scenario run again and again, each time on a fresh tree and
// machine, with the Nth call of one kind failing for N = 1, 2, ... until a run
// fires no fault. After every run the sweep checks what no failure may leave
// behind: a pool whose walk is consistent and whose every used block is reached
// from the program's records (and, when the command read no directory, none but
// blocks they reached before, each as large as it was: such a command may give
// blocks back, as Delete its entries, but keeps no new one), no host descriptor
// left open, every entry of the tree either as it was or as a run where nothing
// fails leaves it (so no part of a file and no temporary), the same as that run
// throughout unless a message was shown, Esc, F1 and Q still working, and the
// scenario's own check of the files.
//
// A test of a command's failure paths:
//
//   Sweep sweep;
//   sweep.make_tree = [](const HostTree& tree) { make_file(tree, "work/a.txt", 10); };
//   sweep.setup = {.start = "work"};
//   sweep.keys = key_script({"newdir\r"});
//   sweep.command = [](Machine& machine) { make_directory(machine.program); };
//   sweep.check_files = [](const HostTree& tree, Machine&, const SweepRun&) { ... };
//   sweep_every_fault(sweep);                          // every kind, one-shot and persistent
//   sweep_faults(sweep, {.call = DosCall::make_directory});  // or one kind; returns the runs made
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/harness.h"

/// What a sweep makes fail: the Nth call of a DOS call kind, the pool's Nth
/// request, or the Nth host call of a kind under the DOS calls.
struct SweepFault {
  DosCall call = DosCall::create;
  bool pool = false;        ///< the pool's requests instead of `call`
  bool persistent = false;  ///< the Nth and every later one fail
  bool short_move = false;  ///< 3Fh and 40h move half the bytes instead of failing
  bool host = false;        ///< host calls of kind `host_call` instead of `call`
  HostCall host_call = HostCall::any;
  int error = EIO;          ///< the host's errno of a failing host call
  bool interrupt = false;   ///< Ctrl-C arrives at the host call instead of its failing
};

/// One run of a sweep, as the scenario's check sees it.
struct SweepRun {
  SweepFault fault;
  uint32_t nth = 0;    ///< the call that was made to fail, counted from the command's start
  bool fired = false;  ///< false on the last run: the command made fewer calls of the kind
};

/// A scenario. Each run: a fresh tree filled by `make_tree`; the program started
/// on it as `setup` says, with a pool of `pool_bytes`, and given `keys_before`
/// and Quit; then `keys` queued (with Esc keys after them, so that any message
/// or prompt a failure brings is answered), the fault armed and `command` run.
/// A run that Ctrl-C ended is checked for its descriptors, its entries and
/// temporaries alone: the screen, the pool and the keys are the ended program's.
struct Sweep {
  std::function<void(const HostTree&)> make_tree;
  RunSetup setup;
  uint32_t pool_bytes = 55768;
  std::vector<int> keys_before;
  std::vector<int> keys;
  std::function<void(Machine&)> command;
  /// Entries (named as tree_entries names them) that may end otherwise than as
  /// before or as the clean run leaves them, e.g. a destination the user let
  /// delete; the scenario's check judges them.
  std::vector<std::string> judged_by_scenario;
  /// Calls whose failure the command leaves unreported, as its behaviour
  /// says (an attribute change); the others must show a message when they
  /// leave the tree otherwise than the clean run.
  std::vector<DosCall> unreported;
  /// The scenario's check of the files (and anything else) after each run; may be empty.
  std::function<void(const HostTree&, Machine&, const SweepRun&)> check_files;
};

/// Sweeps one kind of fault over the scenario; returns the runs made (the last fired none).
int sweep_faults(const Sweep& sweep, const SweepFault& fault);
/// Sweeps every DOS call kind and the pool's requests, each one-shot and
/// persistent, short 3Fh and 40h, every host call failing in turn, Ctrl-C at
/// every host call, and ENOSPC at every create from the Nth on; returns the runs made.
int sweep_every_fault(const Sweep& sweep);

/// Expects a pool whose walk is consistent and whose used blocks are exactly
/// those the program's records reach; false after reporting what is wrong.
bool check_pool_blocks(Program& program);
/// Host descriptors this process holds open.
int open_descriptors();
/// Every pool block the program's records reach: the screen windows, the window
/// records and each window's disk figures, path, entry table and entries. A
/// block reached twice is listed twice.
std::vector<PoolRef> program_blocks(Program& program);
