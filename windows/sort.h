#pragma once
#include "core/keyboard.h"
#include "core/pool.h"
#include "windows/records.h"

struct Program;

/// A comparator: negative when a comes first, 0 when equal for the key.
using EntryComparator = int (*)(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster);

int compare_by_name(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster);
int compare_by_extension(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster);
int compare_by_size(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster);
int compare_by_date(const DirEntry& a, const DirEntry& b, uint32_t bytes_per_cluster);

/// Sorts slots low to high of the table in place with the quicksort's partition steps.
void quicksort(MemoryPool& pool, PoolRef table, EntryComparator cmp, uint32_t bytes_per_cluster, int low, int high);
/// quicksort over all entries of a table of up to 1,025 entries; a larger one
/// is sorted stably in n log n. An empty or one-entry table is left alone.
void sort_entries(MemoryPool& pool, PoolRef table, EntryComparator cmp, uint32_t bytes_per_cluster);
/// F7, F8, Shift-F7, Shift-F8.
void sort_window(Program& program, KeyCode key);
