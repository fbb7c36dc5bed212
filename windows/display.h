#pragma once
#include "core/pool.h"
#include "windows/records.h"

struct Program;

/// Writes a window's title: its path without the closing backslash (a root shows
/// as "C:"), in 70h; put_title's result becomes the window's last_row.
void write_path_title(Program& program, int window);
/// Redraws the current window's entry area so that entry `index` stands on `row`.
void draw_window(Program& program, PoolRef table, int index, int row = 0);
void draw_entry_line(Program& program, int row, const DirEntry& entry);
void show_pointer(Program& program, int row);
void hide_pointer(Program& program, int row);
