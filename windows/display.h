#pragma once
#include "core/pool.h"
#include "windows/records.h"

struct Program;

/// Writes a window's title: its path without the closing backslash (a root shows
/// as "C:"), in 70h; put_title's result becomes the window's last_row.
void write_path_title(Program& program, int window);
/// Redraws the current window's entry area so that entry `index` stands on `row`
/// (row index - 1 when fewer entries stand above it), with the pointer and the
/// hardware cursor there; index and row become its cursor_index and cursor_row.
void draw_window(Program& program, PoolRef table, int index, int row = 0);
/// True when entry i of a window lies on the page its entry area shows.
bool entry_on_page(const DirWindow& window, int i);
/// The entry-area row of entry i of a window's page.
int entry_page_row(const DirWindow& window, int i);
/// Writes an entry's line from column 2 of an entry-area row, in its display attribute.
void draw_entry_line(Program& program, int row, const DirEntry& entry);
/// The entry pointer in column 1 of a row, and a blank in its place.
void show_pointer(Program& program, int row);
void hide_pointer(Program& program, int row);
