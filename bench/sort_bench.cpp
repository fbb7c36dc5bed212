// Sorting a full table of 1,025 entries by each key, from random order and from
// the key's own order (the case that costs the plain partition steps n²/2 comparisons).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "testing/harness.h"
#include "windows/sort.h"

namespace {

constexpr int kEntries = 1025;

struct Table {
  std::unique_ptr<Machine> machine = bare_machine();  // the pool of a full data area
  Program& program = machine->program;
  PoolRef table = 0;
  std::vector<PoolRef> start_order;  // slots 1 to kEntries as each run begins
};

void fill_table(Table& t) {
  Program& program = t.program;
  t.table = new_entry_table(program);
  std::mt19937 random(7);
  const char* extensions[] = {"", "TXT", "EXE", "COM", "DOC", "C", "H", "BAK"};
  for (int i = 1; i <= kEntries; ++i) {
    PoolRef ref = pool_new<DirEntry>(program.pool);
    DirEntry& entry = pool_record<DirEntry>(program.pool, ref);
    for (int k = 0; k < 8; ++k) entry.name[k] = static_cast<char>('A' + random() % 26);
    std::strcpy(entry.extension, extensions[random() % 8]);
    entry.attribute = random() % 10 == 0 ? kAttrDirectory : kAttrArchive;
    entry.size.set(entry.attribute == kAttrDirectory ? 0 : random() % 200000);
    entry.date = static_cast<uint16_t>(random() % 400);
    entry.time = static_cast<uint16_t>(random());
    set_table_slot(program, t.table, i, ref);
  }
  set_table_slot(program, t.table, kEntries + 1, 0);
}

void remember_order(Table& t) {
  t.start_order.clear();
  for (int i = 1; i <= kEntries; ++i) t.start_order.push_back(table_slot(t.program, t.table, i));
}

void restore_order(Table& t) {
  for (int i = 1; i <= kEntries; ++i) set_table_slot(t.program, t.table, i, t.start_order[i - 1]);
}

void run_sort(benchmark::State& state, EntryComparator cmp, bool presorted) {
  Table t;
  fill_table(t);
  if (presorted) sort_entries(t.program, t.table, cmp, 2048);
  remember_order(t);
  for (auto _ : state) {
    restore_order(t);
    sort_entries(t.program, t.table, cmp, 2048);
    benchmark::ClobberMemory();
  }
}

void BM_SortByName(benchmark::State& state) { run_sort(state, compare_by_name, state.range(0) != 0); }
void BM_SortByExtension(benchmark::State& state) { run_sort(state, compare_by_extension, state.range(0) != 0); }
void BM_SortBySize(benchmark::State& state) { run_sort(state, compare_by_size, state.range(0) != 0); }
void BM_SortByDate(benchmark::State& state) { run_sort(state, compare_by_date, state.range(0) != 0); }

}  // namespace

// Argument 0: random order; 1: already in the key's order.
BENCHMARK(BM_SortByName)->Arg(0)->Arg(1);
BENCHMARK(BM_SortByExtension)->Arg(0)->Arg(1);
BENCHMARK(BM_SortBySize)->Arg(0)->Arg(1);
BENCHMARK(BM_SortByDate)->Arg(0)->Arg(1);
