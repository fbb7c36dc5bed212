#pragma once
// Test machines: a Program on the headless console, driven by scripted keys.
#include <memory>
#include <string>

#include "core/program.h"
#include "platform/headless.h"

struct Machine {
  HeadlessConsole console;
  Program program;
};

/// A program whose pool (of `pool_bytes`), transfer area and keyboard are ready,
/// with no drives: for tests of the screen, dialogue and records.
std::unique_ptr<Machine> bare_machine(uint32_t pool_bytes = 55768);

/// A bare machine with the screen as start-up leaves it: windows 1, 2 and 3 open
/// and blank, the command labels filled, nothing drawn in them.
std::unique_ptr<Machine> screen_machine(bool colour = true);

/// A machine whose DOS layer is started with `config`; nothing of the program has run.
std::unique_ptr<Machine> dos_machine(const DosConfig& config);

/// Runs the whole program (start-up to Quit) on a machine made by dos_machine;
/// returns its exit code (130 when the scripted keys ran out).
int run_machine(Machine& machine, const MemoryOptions& memory = {});

/// Characters of a screen row from column `left` to `right`, as raw code-page bytes.
std::string row_text(const Video& video, int row, int left = 0, int right = 79);
std::string row_text(const Snapshot& snapshot, int row, int left = 0, int right = 79);
