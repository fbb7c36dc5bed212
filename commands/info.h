#pragma once

struct Program;

/// I: shows on the message rows what DOS cannot say of the entry under the
/// cursor: its host path (and a link's target) on row 23, its size in bytes,
/// permission bits, owner, group and modification time on row 24; any key
/// ends it.
void show_entry_info(Program& program);
