#include "windows/scan.h"

#include <algorithm>
#include <cstring>

#include "core/letters.h"
#include "core/program.h"
#include "screen/dialogue.h"

namespace {

constexpr uint16_t kFindMask = kAttrHidden | kAttrSystem | kAttrDirectory;
constexpr char kOutOfMemory[] = "Out of memory, directory not read. ";

uint32_t read_little_endian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}


// Copies at most `room` characters of text up to `end` (exclusive) or its NUL.
void copy_part(char* out, int room, const char* text, const char* end) {
  int n = 0;
  while (n < room && text + n != end && text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  out[n] = '\0';
}

// Replaces the table by one with twice the slots, the entries copied over; false
// when the pool has no room for it (the old table then stays).
bool grow_table(Program& program, PoolRef& table) {
  uint32_t bytes = pool_block_capacity(program.pool, table);
  PoolRef larger = pool_allocate(program.pool, 2 * bytes);
  if (larger == 0) return false;
  forget_table_totals(program, larger);  // its block may have held another table
  uint8_t* data = program.pool.data.data();
  std::memcpy(data + larger, data + table, bytes);
  pool_release(program.pool, table);
  table = larger;
  return true;
}

// Fills a fresh entry from the find result in the transfer area.
void take_find_result(const uint8_t* area, DirEntry& entry) {
  entry.attribute = area[kFindAttribute];
  entry.time = static_cast<uint16_t>(read_little_endian(area + kFindTime, 2));
  entry.date = static_cast<uint16_t>(read_little_endian(area + kFindDate, 2));
  entry.size.low = read_little_endian(area + kFindSize, 4);
  entry.size.high = read_little_endian(area + kFindSizeHigh, 4);
  char found[14];
  std::memcpy(found, area + kFindName, 13);
  found[13] = '\0';
  split_name(entry, found);
}

}  // namespace

bool get_current_directory(Program& program, PathText& path, char drive) {
  char letter = drive == 0 ? drive_letter(dos_current_drive(program.dos)) : ascii_upper(drive);
  path = PathText{};
  const char root[] = {letter, ':', '\\', '\0'};
  append_text(path, root);
  // DOS 47h gives at most 64 bytes with its NUL: with the root and the closing backslash, a path block.
  static_assert(3 + 64 + 1 <= kPathBlock);
  if (!dos_current_directory(program.dos, drive_number(letter), path.bytes + 3)) return false;
  size_t length = std::strlen(path.bytes);
  if (length > 3) append_text(path, "\\");
  upper_case_letters(path.bytes + 3);
  return true;
}

void drop_closing_backslash(char* path) {
  size_t length = std::strlen(path);
  if (length > 3 && path[length - 1] == '\\') path[length - 1] = '\0';
}

bool read_directory(Program& program, const char* path, PoolRef& table) {
  // A cut path would name another directory; it is searched for nothing.
  BoundedText<85> pattern;
  bool fits = append_text(pattern, path, "????????.???");
  const uint8_t* area = program.dos.transfer_area;
  forget_table_totals(program, table);  // its entries are read anew
  int count = 0;
  bool grown = false;
  bool found = fits && dos_find_first(program.dos, pattern.bytes, kFindMask);
  while (found) {
    PoolRef entry = pool_new<DirEntry>(program.pool);
    if (entry != 0 && count + 1 > table_room(program.pool, table)) {
      grown = grow_table(program, table);
      if (!grown) {
        pool_release(program.pool, entry);
        entry = 0;
      }
    }
    if (entry == 0) {
      report_message(program, kOutOfMemory);
      set_table_slot(program.pool, table, count + 1, 0);
      release_entries(program.pool, table);
      return false;
    }
    take_find_result(area, pool_record<DirEntry>(program.pool, entry));
    set_table_slot(program.pool, table, ++count, entry);
    found = dos_find_next(program.dos);
  }
  set_table_slot(program.pool, table, count + 1, 0);
  // A grown table keeps only the slots it needs.
  if (grown) pool_shrink(program.pool, table, static_cast<uint32_t>(count + 2) * sizeof(PoolRef));
  return true;
}

bool read_directory_listing(Program& program, const char* path, PoolRef& table) {
  bool read = read_directory(program, path, table);
  group_directories_first(program.pool, table);
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) entry_at(program.pool, table, i).display_attribute = kUnmarked;
  return read;
}

void split_name(DirEntry& entry, const char* found) {
  const char* dot = std::strchr(found, '.');
  bool keep_whole = ((entry.attribute & kAttrDirectory) != 0 && found[0] == '.') || dot == nullptr || dot == found;
  if (keep_whole) {
    copy_part(entry.name, 8, found, nullptr);
    entry.extension[0] = '\0';
    return;
  }
  copy_part(entry.name, 8, found, dot);
  copy_part(entry.extension, 3, dot + 1, nullptr);
}

void group_directories_first(MemoryPool& pool, PoolRef table) {
  PoolRef* slots = &pool_record<PoolRef>(pool, table);
  int n = count_entries(pool, table);
  // Stable: the directories and the other entries each keep their order, in
  // linear time however many directories a large table holds.
  std::stable_partition(slots + 1, slots + n + 1, [&](PoolRef entry) {
    return (pool_record<DirEntry>(pool, entry).attribute & kAttrDirectory) != 0;
  });
}
