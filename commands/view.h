#pragma once

#include "commands/text_dump.h"

struct Program;

/// V and the menu's View: shows the file under the current window's cursor as a
/// text or a hex dump, chosen on the menu row, on the dump screen; then rebuilds
/// the two-window screen as a full redraw does.
void view_file(Program& program);
/// Shows the file as lines of 16 bytes in hex and as characters, a page at a
/// time, in the dump area of the current window (4); like text_dump it leaves
/// the screen to be rebuilt.
void hex_dump(Program& program, DumpPath& path);
