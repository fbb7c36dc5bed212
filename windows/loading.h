#pragma once
#include "core/keyboard.h"
#include "core/pool.h"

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
/// Gives back the current window's entries, reads its directory again into its
/// table and shows it: directories first, nothing marked, the header lines
/// refreshed, the cursor on the first entry and, when the window shows its
/// listing (not the help text or the notice), the list drawn from there.
void reread_window(Program& program);
