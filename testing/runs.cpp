#include <cstring>

#include "testing/harness.h"

std::vector<int> key_script(std::initializer_list<ScriptItem> items) {
  std::vector<int> keys;
  for (const ScriptItem& item : items) {
    if (item.text.empty()) keys.push_back(item.key);
    for (char ch : item.text) keys.push_back(typed_character(static_cast<uint8_t>(ch)));
  }
  return keys;
}

std::vector<int> at_entry(int index, std::vector<int> then) {
  std::vector<int> keys(index - 1, kKeyDown);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

int run_keys(Machine& machine, const std::vector<int>& keys, const MemoryOptions& memory) {
  for (int key : keys) push_key(machine.console, key);
  try {
    return run_program(machine.program, memory);
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}

const Snapshot& last_screen(const Machine& machine) { return machine.console.snapshots.back(); }

Snapshot screen_now(const Machine& machine) {
  const Video& video = machine.program.video;
  Snapshot snapshot;
  std::memcpy(snapshot.cells, video.cells, sizeof snapshot.cells);
  snapshot.cursor_row = video.cursor_row;
  snapshot.cursor_column = video.cursor_column;
  return snapshot;
}

int find_screen(const Machine& machine, int row, const std::string& text, int from) {
  const std::vector<Snapshot>& screens = machine.console.snapshots;
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(screens.size()); ++i)
    if (row_text(screens[i], row).find(text) != std::string::npos) return i;
  return -1;
}

std::string dos_current_path(Machine& machine) {
  DosServices& dos = machine.program.dos;
  char directory[64] = {};
  std::string path(1, static_cast<char>('A' + dos_current_drive(dos)));
  dos_current_directory(dos, 0, directory);
  return path + ":\\" + directory;
}

std::string entry_names(Program& program, PoolRef table, int attribute) {
  std::string names;
  for (int i = 1; table_slot(program.pool, table, i) != 0; ++i) {
    const DirEntry& entry = entry_at(program.pool, table, i);
    if (attribute >= 0 && entry.display_attribute != attribute) continue;
    if (!names.empty()) names += ' ';
    names += entry.name;
    if (entry.extension[0] != 0) names += std::string(".") + entry.extension;
  }
  return names;
}
