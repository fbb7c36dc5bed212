#pragma once
#include "core/pool.h"

struct Program;

/// The main loop's Delete (menu item Delete, key D): the marked files, all
/// files, the file under the cursor or one empty directory of the current
/// window, each set after its one question. Deleted entries leave the list in
/// place (the directory is not read again); an entry that would not go stays
/// listed, and stays marked if it was.
void delete_command(Program& program);

/// Takes entry `index` out of a table: its record goes back to the pool and
/// every later slot, the closing null included, moves up by one. No window
/// state (cursor, top row) changes.
void remove_entry(Program& program, PoolRef table, int index);
