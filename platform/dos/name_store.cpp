// The storage of the name tables: the arena that keeps each name once and the
// indexes that find an entry by its host or DOS name.
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dos/name_table.h"

namespace {

constexpr size_t kFirstBlock = 1024;
constexpr size_t kLargestBlock = size_t{1} << kPlaceBits;

uint32_t hash_of(std::string_view name) { return static_cast<uint32_t>(std::hash<std::string_view>{}(name)); }

NameText name_of(const NameIndex& index, uint32_t entry) {
  return name_at(*index.arena, (*index.entries)[entry].*index.name);
}

// Room for `count` entries at most three quarters full.
size_t slots_for(size_t count) { return std::max<size_t>(16, count + count / 3 + 1); }

// The slot a hash belongs in, for a table of any size.
size_t home(const NameIndex& index, uint32_t hash) { return (uint64_t{hash} * index.slots.size()) >> 32; }

size_t next(const NameIndex& index, size_t at) { return at + 1 == index.slots.size() ? 0 : at + 1; }

void place(NameIndex& index, NameIndex::Slot slot) {
  size_t at = home(index, slot.first);
  while (index.slots[at].second != NameIndex::kEmpty) at = next(index, at);
  index.slots[at] = slot;
}

void resize(NameIndex& index, size_t slots) {
  std::vector<NameIndex::Slot> old(slots, {0, NameIndex::kEmpty});
  old.swap(index.slots);
  for (const NameIndex::Slot& slot : old)
    if (slot.second != NameIndex::kEmpty) place(index, slot);
}

}  // namespace

std::string operator+(const NameText& text, const char* tail) { return std::string(text) + tail; }
std::string operator+(std::string head, const NameText& text) { return head.append(text); }

NameText name_at(const NameArena& arena, NamePlace place) {
  if (place == kNoName) return NameText();
  const char* at = arena.blocks[place >> kPlaceBits].get() + (place & (kLargestBlock - 1));
  return NameText(at, std::strlen(at));
}

NamePlace keep_name(NameArena& arena, std::string_view name) {
  size_t need = name.size() + 1;
  if (arena.blocks.empty() || arena.block_size - arena.used < need) {
    // A name longer than a block gets one of its own, which it fills: its place is the block's start.
    arena.block_size = std::max(need, arena.blocks.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * arena.block_size));
    arena.blocks.emplace_back(new char[arena.block_size]);
    arena.used = 0;
  }
  char* at = arena.blocks.back().get() + arena.used;
  std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  NamePlace place = static_cast<NamePlace>(((arena.blocks.size() - 1) << kPlaceBits) | arena.used);
  arena.used += need;
  arena.held += need;
  return place;
}

const NameIndex::Slot* NameIndex::find(std::string_view key) const {
  if (slots.empty()) return nullptr;
  uint32_t hash = hash_of(key);
  for (size_t at = home(*this, hash); slots[at].second != kEmpty; at = next(*this, at))
    if (slots[at].first == hash && name_of(*this, slots[at].second) == key) return &slots[at];
  return nullptr;
}

void index_insert(NameIndex& index, uint32_t entry) {
  if ((index.count + 1) * 4 > index.slots.size() * 3) resize(index, 2 * slots_for(index.count + 1));
  place(index, {hash_of(name_of(index, entry)), entry});
  ++index.count;
}

void index_erase(NameIndex& index, uint32_t entry) {
  if (index.slots.empty()) return;
  size_t at = home(index, hash_of(name_of(index, entry)));
  while (index.slots[at].second != entry) {
    if (index.slots[at].second == NameIndex::kEmpty) return;
    at = next(index, at);
  }
  // Linear probing: the slots after the hole that would no longer be reached move back into it.
  for (size_t later = next(index, at); index.slots[later].second != NameIndex::kEmpty; later = next(index, later)) {
    size_t own = home(index, index.slots[later].first);
    bool reached_past_hole = at <= later ? (own <= at || own > later) : (own <= at && own > later);
    if (!reached_past_hole) continue;
    index.slots[at] = index.slots[later];
    at = later;
  }
  index.slots[at] = {0, NameIndex::kEmpty};
  --index.count;
}

void index_rebuild(NameIndex& index) {
  size_t count = 0;
  for (const NameEntry& entry : *index.entries) count += entry.*index.name != kNoName;
  std::vector<NameIndex::Slot>(slots_for(count), {0, NameIndex::kEmpty}).swap(index.slots);  // no larger than it needs
  index.count = 0;
  for (uint32_t i = 0; i < index.entries->size(); ++i)
    if ((*index.entries)[i].*index.name != kNoName) {
      place(index, {hash_of(name_of(index, i)), i});
      ++index.count;
    }
}
