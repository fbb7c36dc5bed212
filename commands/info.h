#pragma once
#include <cstdint>

struct Program;

/// Where the last two keys' commands began, counted in keys read
/// (dos_keys_read), so that Info can tell a host call that failed during the
/// command before its own key.
struct CommandKeys {
  uint32_t current = 0;
  uint32_t previous = 0;
};

/// The main loop calls this as each key it read begins its command.
void note_command_start(Program& program);
/// I: shows on the message rows what DOS cannot say of the entry under the
/// cursor: its host path (and a link's target) on row 23, its size in bytes,
/// permission bits, owner, group and modification time on row 24; when a host
/// call failed during the command before this key, row 24 shows why instead
/// ("write: No space left on device - D:\DATA.BIN"). Any key ends it.
void show_entry_info(Program& program);
