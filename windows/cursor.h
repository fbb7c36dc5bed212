#pragma once
#include "core/keyboard.h"

struct Program;

/// Moves the current window's cursor for one of the eight cursor keys.
void move_entry_cursor(Program& program, KeyCode key);
/// Puts the current window's cursor on entry `index`: on its page the pointer
/// moves; otherwise the page is drawn again: the first page when the entry is
/// on it, else starting at the entry as PgDn's does, or ending at the last
/// entry as Ctrl-End's does when fewer follow.
void move_cursor_to_entry(Program& program, int index);
