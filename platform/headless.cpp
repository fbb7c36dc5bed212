#include "platform/headless.h"

#include <cstring>

#include "platform/terminal/host_line.h"

namespace {

Snapshot take_snapshot(const Video& video) {
  Snapshot snapshot;
  std::memcpy(snapshot.cells, video.cells, sizeof snapshot.cells);
  snapshot.cursor_row = video.cursor_row;
  snapshot.cursor_column = video.cursor_column;
  return snapshot;
}

}  // namespace

bool HeadlessConsole::wait_key(const Video& video, KeyPress& key) {
  std::string pasted;
  return next_input(video, key, pasted, false);
}

bool HeadlessConsole::wait_line_key(const Video& video, KeyPress& key, std::string& pasted) {
  return next_input(video, key, pasted, true);
}

// One key wait: the screen is kept once, and a paste where none is taken is dropped.
bool HeadlessConsole::next_input(const Video& video, KeyPress& key, std::string& pasted, bool takes_paste) {
  pasted.clear();
  if (before_key) before_key();
  snapshots.push_back(take_snapshot(video));
  HostEntry entry;
  if (rows > kScreenRows && host_entry && host_entry(entry))
    snapshots.back().host_line = host_line_text(entry, kScreenColumns, false);
  if (break_pending) return false;
  bool got = false;
  poll_key(video, key, got);
  if (got) return true;
  for (;;) {
    if (keys.empty()) break_pending = true;
    if (break_pending) return false;
    KeyPress next = keys.front();
    keys.pop_front();
    ++keys_read;
    if (next.ch != 0 || next.scan != kPasteStartScan || pastes.empty()) {
      key = next;
      return true;
    }
    std::string text = pastes.front();
    pastes.pop_front();
    if (takes_paste && !text.empty()) {
      pasted = text;
      return true;
    }
  }
}

bool HeadlessConsole::poll_key(const Video&, KeyPress& key, bool& got) {
  got = !typed_during_work.empty() && typed_during_work.front().after_keys <= keys_read;
  if (got) {
    key = typed_during_work.front().key;
    typed_during_work.pop_front();
  }
  return !break_pending;
}

void HeadlessConsole::show_progress(const Video& video) {
  if (++progress_offers == break_at_offer) break_pending = true;
  if (keep_progress_screens && video.writes != kept_writes) {
    kept_writes = video.writes;
    progress_screens.push_back(take_snapshot(video));
  }
}

void HeadlessConsole::write_console(uint8_t ch) { console_output.push_back(static_cast<char>(ch)); }

void HeadlessConsole::release_terminal(const Video&) { ++terminal_handoffs; }

void HeadlessConsole::reclaim_terminal() {}

bool HeadlessConsole::break_requested() { return break_pending; }

void HeadlessConsole::end_program(int status) { throw ProgramEnded{status}; }

void push_key(HeadlessConsole& console, int key_code) {
  if (key_code >= typed_character(0)) console.keys.push_back(KeyPress{static_cast<uint8_t>(key_code - typed_character(0)), 0});
  else console.keys.push_back(key_press_of(key_code));
}

void push_paste(HeadlessConsole& console, const std::string& text) {
  console.keys.push_back(KeyPress{0, kPasteStartScan});
  console.pastes.push_back(text);
}

void type_during_work(HeadlessConsole& console, int key_code, size_t after_keys) {
  console.typed_during_work.push_back({after_keys, key_press_of(key_code)});
}

void push_text(HeadlessConsole& console, const std::string& text) {
  for (unsigned char ch : text) console.keys.push_back(KeyPress{ch, 0});
}
