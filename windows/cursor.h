#pragma once
#include "core/keyboard.h"

struct Program;

/// Moves the current window's cursor for one of the eight cursor keys.
void move_entry_cursor(Program& program, KeyCode key);
