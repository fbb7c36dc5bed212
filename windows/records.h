#pragma once
#include <cstdint>

#include "core/bounded_text.h"
#include "core/pool.h"
#include "screen/screen.h"

struct Program;

/// What a directory window shows.
enum WindowContent : uint16_t { kListing = 0, kHelp = 1, kNotice = 2 };

constexpr uint16_t kNoDrive = 0xFFFF;
/// An entry is marked exactly when its line is drawn in reverse video; there is no other mark.
constexpr uint16_t kUnmarked = kNormal;
constexpr uint16_t kMarked = kReverse;
constexpr int kPathBlock = 70;    ///< bytes of a window path block
/// A directory path in full form, in a buffer of a path block's size.
using PathText = BoundedText<kPathBlock>;
constexpr int kFullName = kPathBlock + 16;  ///< bytes of an entry's full name: a path block's text and an 8.3 name
constexpr int kTableSlots = 1027; ///< slots of a fresh entry table: slot 0 unused, 1,025 entries, the closing null
constexpr int kTableEntries = kTableSlots - 2;  ///< entries a fresh table holds

/// One directory entry as the scan found it. Lives in the pool; its fields are
/// ordered to pack into 28 bytes, since every entry costs one pool block.
struct DirEntry {
  Word64 size;                 ///< bytes (0 for directories)
  uint16_t time = 0;           ///< DOS time
  uint16_t date = 0;           ///< DOS date
  uint16_t display_attribute = kUnmarked;  ///< kUnmarked or kMarked
  uint8_t attribute = 0;       ///< DOS attribute bits
  char name[9] = {};           ///< before the first dot ("." and ".." whole)
  char extension[4] = {};      ///< after the first dot, without it
};

/// A drive's figures as DOS last reported them. Lives in the pool.
struct DiskSpace {
  Word64 total_clusters;
  Word64 free_clusters;
  uint32_t bytes_per_cluster = 0;
};

/// One directory window. Lives in the pool.
struct DirWindow {
  int16_t cursor_row = 0;      ///< row of the current entry in the entry area, from 0
  PoolRef entries = 0;         ///< EntryTable, 0 until the window first has a directory
  int32_t cursor_index = 1;    ///< slot of the current entry, from 1; 32-bit: a grown table can pass 32,767 entries
  PoolRef path = 0;            ///< 70-byte block: full directory form, ending in a backslash
  uint16_t content = kListing; ///< a WindowContent
  PoolRef disk_space = 0;      ///< the window's DiskSpace (windows 1 and 2)
  uint16_t drive = kNoDrive;   ///< upper-case letter, kNoDrive while none
  int16_t last_row = 19;       ///< index of the last entry row: 19, or 18 under a two-row title
  Word64 dir_size;             ///< the directory's size in K at the last header refresh
};

/// The windows of the run: slots 1 (left), 2 (right) and 4 (dump view).
struct WindowsState {
  PoolRef window_table[5] = {};
  int current_window = 1;
  uint16_t start_drive = 'C';
};

/// An EntryTable is a pool block of 32-bit slots: slot 0 unused, entries from
/// slot 1, a null slot after the last. A fresh table has kTableSlots slots; a
/// table may be replaced by a larger one when a directory needs more room.
PoolRef new_entry_table(MemoryPool& pool);
/// The entry reference in slot i, and a new one for it (0 is the null slot).
PoolRef table_slot(const MemoryPool& pool, PoolRef table, int i);
void set_table_slot(MemoryPool& pool, PoolRef table, int i, PoolRef entry);
/// Entries the table can hold (its slots less the unused slot 0 and the closing null).
int table_room(const MemoryPool& pool, PoolRef table);
/// The number of entries: the index of the first null slot minus 1.
int count_entries(const MemoryPool& pool, PoolRef table);
/// The entry in slot i; the slot must hold one.
DirEntry& entry_at(MemoryPool& pool, PoolRef table, int i);
const DirEntry& entry_at(const MemoryPool& pool, PoolRef table, int i);
/// Gives every entry of a table back to the pool and leaves the table empty.
void release_entries(MemoryPool& pool, PoolRef table);

/// The record in window_table at a window number (1, 2 or 4), and at current_window.
DirWindow& window_record(Program& program, int window);
DirWindow& current_window_record(Program& program);
/// The window that is not current (3 minus the current one).
DirWindow& other_window_record(Program& program);
/// The entry under the current window's cursor; null when it has no table or an empty one.
DirEntry* cursor_entry(Program& program);
/// The DiskSpace record of window 1 or 2.
DiskSpace& disk_space_of(MemoryPool& pool, const DirWindow& window);
/// An entry's NAME.EXT as DOS calls and status texts take it: the point also
/// when the extension is empty.
BoundedText<16> short_entry_name(const DirEntry& entry);
/// The full name of an entry listed in `directory`: the directory, the name, a
/// point (also when the extension is empty) and the extension; false when it did not fit.
bool full_entry_name(const char* directory, const DirEntry& entry, BoundedText<kFullName>& name);
/// The bytes of a path block, to write a path into; `path` must name one.
char* path_block(MemoryPool& pool, PoolRef path);
/// The text of a path block (NUL-terminated); "" for none.
const char* path_text(const MemoryPool& pool, PoolRef path);
