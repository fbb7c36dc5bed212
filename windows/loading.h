#pragma once
#include "core/keyboard.h"
#include "core/pool.h"

struct DirWindow;
struct Program;

/// F5/F6: asks for a path and shows it in the left or right window.
void load_new_path(Program& program, KeyCode key);
/// Shows directory `path` in window `target` as F5/F6 show a typed path (the
/// window becomes current); nothing but the command's message when it cannot.
void load_start_path(Program& program, int target, const char* path);
/// F3/F4: shows the directory under the cursor in the left or right window.
void open_subdirectory(Program& program, KeyCode key);
/// Releases every entry of a table and then the table; 0 is left alone.
void free_entries(MemoryPool& pool, PoolRef table);
/// Gives back a window's entries and reads its directory again into its table:
/// directories first, nothing marked. The cursor index stays, but on a list
/// now shorter than it the cursor goes to the last entry, on the row that
/// keeps the page full. Nothing is drawn.
void read_window_again(Program& program, DirWindow& window);
/// read_window_again for the current window, then its header lines; when it
/// shows its listing (not the help text or the notice) the list is drawn from
/// the first entry with the cursor there, otherwise its cursor stays for the
/// listing's return.
void reread_window(Program& program);
