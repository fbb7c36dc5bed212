#pragma once
// The scope choice that Copy, Move, Delete and the four attribute commands make
// first: the marked entries, the entry under the cursor, or all entries of the
// current window, chosen on the menu row.
//
// How to call it:
//   uint8_t scope = choose_scope(program, ScopeVariant::kGeneral);  // Copy, Move, Hide ... Un_protect
//   uint8_t scope = choose_scope(program, ScopeVariant::kDelete);   // Delete
//   if (scope == kCmdEnd) return;  // abandoned with Esc: change nothing, show nothing
// The result is kCmdMarkedEntries, kCmdCurrentEntry or kCmdAll. The scope list
// stays on the menu row until the command's next text takes that row; the main
// loop shows the main menu again when the command returns.
#include <cstdint>

#include "core/pool.h"

struct Program;

/// Which form of the choice a command asks for. The Delete form takes a
/// directory under the cursor as Current entry at once when nothing is marked.
enum class ScopeVariant { kGeneral, kDelete };

/// Runs the choice on the current window: kCmdMarkedEntries, kCmdCurrentEntry,
/// kCmdAll, or kCmdEnd when the user gave the command up with Esc.
uint8_t choose_scope(Program& program, ScopeVariant variant);

/// Copy and Move over marked entries or All: the index of the next entry of
/// the current window after `after` that the scope takes (a marked entry; under
/// All any entry but a directory, with `show_status` of a single blank for each
/// directory passed), 0 past the last.
int next_file_in_scope(Program& program, uint8_t scope, int after);

/// The entries of a table, from slot 1 to the first empty slot, whose
/// display_attribute is `display`; with kMarked, the marked count. 0 for no table.
int count_with_display(const MemoryPool& pool, PoolRef table, uint16_t display);
