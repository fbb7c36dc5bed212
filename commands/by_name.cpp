/*
 * Finds or marks entries of the current window by a typed text, comparing in capitals against both
 * the DOS name and the host name. Find looks for a substring and moves the cursor, while marking
 * needs the whole name to match a wildcard pattern. Once a prompt has been shown, either path ends
 * by restoring the menu and the cursor, also when the prompt was cancelled.
 */
#include "commands/by_name.h"

#include <cstring>
#include <string>

#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/header.h"
#include "windows/cursor.h"
#include "windows/display.h"

namespace {

constexpr char kFindPrompt[] = "Find: ";
constexpr char kNotFound[] = "Not found: ";
constexpr char kMarkPrompt[] = "Mark files named: ";
constexpr char kUnmarkPrompt[] = "Unmark files named: ";
constexpr char kEveryName[] = "*.*";

// An entry's names in capitals: its DOS name (NAME or NAME.EXT) and, where the
// host spells it otherwise, its host name; "." and ".." have only the first.
struct EntryNames {
  std::string dos;
  std::string host;
};

EntryNames names_of(Program& program, const DirEntry& entry) {
  EntryNames names;
  names.dos = entry.name;
  // The point is added only with an extension, so README stays without one, which name_matches
  // relies on for patterns ending in ".*".
  if (entry.extension[0] != '\0') names.dos += std::string(".") + entry.extension;
  BoundedText<kFullName> full;
  if (entry.name[0] != '.' && full_entry_name(path_text(program.pool, current_window_record(program).path), entry, full))
    dos_host_name_capitals(program.dos, full.bytes, names.host);
  return names;
}

// Going back to the latest "*" alone is enough. With R*E and README, the "*" first takes nothing
// and E matches, but the pattern ends before ADME, so the run grows until the last E fits.
bool wildcards_match(const char* pattern, const char* name) {
  // The last "*" seen and where its run ended: on a mismatch the run takes one more character.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The menu as it was and the hardware cursor back beside the pointer.
void back_to_the_window(Program& program) {
  show_menu_again(program, program.startup.main_menu);
  int w = program.windows.current_window;
  move_cursor(program, w, current_window_record(program).cursor_row, 0);
  place_cursor(program, w);
}

// The index of the first entry after `from`, going round once, whose names hold `text`; 0 for none.
int entry_holding(Program& program, const std::string& text, int from) {
  PoolRef table = current_window_record(program).entries;
  int n = count_entries(program.pool, table);
  for (int step = 1; step <= n; ++step) {
    // Entries count from 1. With 64 entries and the cursor on 64, step 1 gives 1 and step 64 gives
    // 64 again, so the cursor's own entry is tried last.
    int i = (from - 1 + step) % n + 1;
    EntryNames names = names_of(program, entry_at(program.pool, table, i));
    if (names.dos.find(text) != std::string::npos || names.host.find(text) != std::string::npos) return i;
  }
  return 0;
}

}  // namespace

bool name_matches(const char* pattern, const char* name) {
  if (wildcards_match(pattern, name)) return true;
  size_t length = std::strlen(pattern);
  // The length test comes first because the comparison reads the last two characters. A.* then
  // matches A by being tried again as plain A.
  if (length < 2 || std::strcmp(pattern + length - 2, ".*") != 0 || std::strchr(name, '.') != nullptr) return false;
  return wildcards_match(std::string(pattern, length - 2).c_str(), name);
}

void find_by_name(Program& program) {
  if (cursor_entry(program) == nullptr) return;
  TypedLine typed;
  if (ask_line(program, kFindPrompt, typed)) {
    // Stored before the search, so a text that was not found can also be repeated by an empty
    // line.
    if (typed.bytes[0] != '\0') copy_text(program.by_name.last_find, sizeof program.by_name.last_find, typed.bytes);
    const char* text = program.by_name.last_find;
    // An empty text would be found in every name, so nothing is searched until one has been typed.
    if (text[0] != '\0') {
      int found = entry_holding(program, dos_capitals(text), current_window_record(program).cursor_index);
      if (found != 0) {
        move_cursor_to_entry(program, found);
      } else {
        BoundedText<sizeof kNotFound + kLineLimit> message;
        append_text(message, kNotFound, text);
        show_message(program, message.bytes);
      }
    }
  }
  back_to_the_window(program);
}

void select_by_name(Program& program, bool mark) {
  DirWindow& window = current_window_record(program);
  if (window.entries == 0) return;
  TypedLine typed;
  if (ask_line(program, mark ? kMarkPrompt : kUnmarkPrompt, typed)) {
    std::string pattern = dos_capitals(typed.bytes[0] != '\0' ? typed.bytes : kEveryName);
    uint16_t wanted = mark ? kMarked : kUnmarked;
    for (int i = 1; table_slot(program.pool, window.entries, i) != 0; ++i) {
      DirEntry& entry = entry_at(program.pool, window.entries, i);
      if ((entry.attribute & kAttrDirectory) != 0 || entry.display_attribute == wanted) continue;
      EntryNames names = names_of(program, entry);
      // An empty host name must be skipped: the pattern ".*" is cut to nothing by name_matches and
      // would match it, marking files whose DOS name does not fit.
      if (!name_matches(pattern.c_str(), names.dos.c_str()) &&
          (names.host.empty() || !name_matches(pattern.c_str(), names.host.c_str())))
        continue;
      entry.display_attribute = wanted;
      if (entry_on_page(window, i)) draw_entry_line(program, entry_page_row(window, i), entry);
    }
    // Entries off the page change without being drawn, so the totals are updated once, after the
    // whole list.
    update_window_totals(program);
  }
  back_to_the_window(program);
}
