#pragma once
#include "core/pool.h"
#include "windows/records.h"

struct Program;

/// Redraws the current window's entry area so that entry `index` stands on `row`.
void draw_window(Program& program, PoolRef table, int index, int row = 0);
void draw_entry_line(Program& program, int row, const DirEntry& entry);
void show_pointer(Program& program, int row);
void hide_pointer(Program& program, int row);
