// Sorting a full table of 1,025 entries by each key, from random order and from
// the key's own order (the case that costs the plain partition steps n²/2
// comparisons); and tables of 1,025, 10,000 and 100,000 entries from random,
// sorted, reversed, all-equal and time-ordered input.
#include <benchmark/benchmark.h>

#include <algorithm>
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
  t.table = new_entry_table(program.pool);
  std::mt19937 random(7);
  const char* extensions[] = {"", "TXT", "EXE", "COM", "DOC", "C", "H", "BAK"};
  for (int i = 1; i <= kEntries; ++i) {
    PoolRef ref = pool_new<DirEntry>(program.pool);
    DirEntry& entry = pool_record<DirEntry>(program.pool, ref);
    for (int k = 0; k < 8; ++k) entry.name[k] = static_cast<char>('A' + random() % 26);
    copy_text(entry.extension, sizeof entry.extension, extensions[random() % 8]);
    entry.attribute = random() % 10 == 0 ? kAttrDirectory : kAttrArchive;
    entry.size.set(entry.attribute == kAttrDirectory ? 0 : random() % 200000);
    entry.date = static_cast<uint16_t>(random() % 400);
    entry.time = static_cast<uint16_t>(random());
    set_table_slot(program.pool, t.table, i, ref);
  }
  set_table_slot(program.pool, t.table, kEntries + 1, 0);
}

void remember_order(Table& t) {
  t.start_order.clear();
  for (int i = 1; i <= kEntries; ++i) t.start_order.push_back(table_slot(t.program.pool, t.table, i));
}

void restore_order(Table& t) {
  for (int i = 1; i <= kEntries; ++i) set_table_slot(t.program.pool, t.table, i, t.start_order[i - 1]);
}

void run_sort(benchmark::State& state, EntryComparator cmp, bool presorted) {
  Table t;
  fill_table(t);
  if (presorted) sort_entries(t.program.pool, t.table, cmp, 2048);
  remember_order(t);
  for (auto _ : state) {
    restore_order(t);
    sort_entries(t.program.pool, t.table, cmp, 2048);
    benchmark::ClobberMemory();
  }
}

void BM_SortByName(benchmark::State& state) { run_sort(state, compare_by_name, state.range(0) != 0); }
void BM_SortByExtension(benchmark::State& state) { run_sort(state, compare_by_extension, state.range(0) != 0); }
void BM_SortBySize(benchmark::State& state) { run_sort(state, compare_by_size, state.range(0) != 0); }
void BM_SortByDate(benchmark::State& state) { run_sort(state, compare_by_date, state.range(0) != 0); }

// The input orders of BM_SortInputOrder.
enum Order { kRandom, kSorted, kReversed, kAllEqual, kTimeOrdered };

// A table of n entries in the given order, the comparator that sorts it, and
// the slots as each run begins.
struct OrderedTable {
  std::unique_ptr<Machine> machine = bare_machine(64u << 20);
  Program& program = machine->program;
  PoolRef table = 0;
  std::vector<PoolRef> start_order;
};

// Fills `t` with n entries as a directory in the given order would give them;
// false when the pool cannot hold them.
bool fill_ordered(OrderedTable& t, int n, Order order, EntryComparator& cmp) {
  Program& program = t.program;
  t.table = pool_allocate(program.pool, static_cast<uint32_t>(n + 2) * sizeof(PoolRef));
  if (t.table == 0) return false;
  std::mt19937 random(11);
  for (int i = 1; i <= n; ++i) {
    PoolRef ref = pool_new<DirEntry>(program.pool);
    if (ref == 0) return false;
    DirEntry& entry = pool_record<DirEntry>(program.pool, ref);
    std::string name = order == kAllEqual ? std::string("SAME") : 'F' + std::to_string(random() % 10000000);
    std::memcpy(entry.name, name.c_str(), std::min<size_t>(name.size(), 8));
    entry.attribute = kAttrArchive;
    // A log directory: every file newer than the one written before it.
    entry.date = order == kTimeOrdered ? static_cast<uint16_t>(i / 1440) : 0;
    entry.time = order == kTimeOrdered ? static_cast<uint16_t>(i % 1440) : 0;
    set_table_slot(program.pool, t.table, i, ref);
  }
  set_table_slot(program.pool, t.table, n + 1, 0);
  cmp = order == kTimeOrdered ? compare_by_date : compare_by_name;
  if (order == kSorted || order == kReversed) sort_entries(program.pool, t.table, cmp, 2048);
  for (int i = 1; i <= n; ++i) t.start_order.push_back(table_slot(program.pool, t.table, i));
  if (order == kReversed) std::reverse(t.start_order.begin(), t.start_order.end());
  return true;
}

// Argument 0: the input order; 1: the number of entries.
void BM_SortInputOrder(benchmark::State& state) {
  int n = static_cast<int>(state.range(1));
  OrderedTable t;
  EntryComparator cmp = nullptr;
  if (!fill_ordered(t, n, static_cast<Order>(state.range(0)), cmp)) {
    state.SkipWithError("the pool cannot hold the table");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 1; i <= n; ++i) set_table_slot(t.program.pool, t.table, i, t.start_order[i - 1]);
    state.ResumeTiming();
    sort_entries(t.program.pool, t.table, cmp, 2048);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_SortInputOrder)
    ->ArgsProduct({{kRandom, kSorted, kReversed, kAllEqual, kTimeOrdered}, {1025, 10000, 100000}})
    ->ArgNames({"order", "entries"})
    ->Unit(benchmark::kMillisecond);

// Argument 0: random order; 1: already in the key's order.
BENCHMARK(BM_SortByName)->Arg(0)->Arg(1);
BENCHMARK(BM_SortByExtension)->Arg(0)->Arg(1);
BENCHMARK(BM_SortBySize)->Arg(0)->Arg(1);
BENCHMARK(BM_SortByDate)->Arg(0)->Arg(1);
