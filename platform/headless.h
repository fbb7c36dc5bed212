#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

/// The screen as it stood when the program asked for a key.
struct Snapshot {
  Cell cells[kScreenRows][kScreenColumns];
  int cursor_row = 0;
  int cursor_column = 0;
  std::string host_line;  ///< what a terminal taller than 25 rows shows below the screen
};

/// Thrown by the headless backend's end_program so that a test can run a
/// program that ends by Ctrl-C (or runs out of scripted keys) inside its own process.
struct ProgramEnded {
  int status;
};

/// The test backend: keys come from a script, every screen shown is recorded,
/// console output is collected. A script that runs out acts as Ctrl-C.
struct HeadlessConsole final : Console {
  std::deque<KeyPress> keys;       ///< a key of scan kPasteStartScan stands for the next of `pastes`
  std::deque<std::string> pastes;  ///< the texts of scripted pastes, as the terminal reader gives them
  std::vector<Snapshot> snapshots;
  std::string console_output;
  bool break_pending = false;
  int terminal_handoffs = 0;
  int progress_offers = 0;  ///< screens offered during work (each DOS call once the program has drawn)
  bool keep_progress_screens = false;  ///< keep every screen offered during work that was drawn on since the last
  std::vector<Snapshot> progress_screens;
  uint32_t kept_writes = 0;  ///< the video's write count at the last kept progress screen
  int break_at_offer = 0;   ///< Ctrl-C arrives at this offer (counted from 1); 0 for never
  int rows = kScreenRows;   ///< the terminal's rows; more than 25 give each snapshot its host line
  /// A key typed while the program works, for its look without waiting
  /// (poll_key): it arrives once the first `after_keys` scripted keys have
  /// been read, and a key wait takes it before the scripted keys.
  struct TypedKey {
    size_t after_keys = 0;
    KeyPress key;
  };
  std::deque<TypedKey> typed_during_work;
  size_t keys_read = 0;  ///< scripted keys read so far
  std::function<void()> before_key;  ///< called at each key wait before the screen is kept: a test's checks between keys

  bool wait_key(const Video& video, KeyPress& key) override;
  bool poll_key(const Video& video, KeyPress& key, bool& got) override;
  bool wait_line_key(const Video& video, KeyPress& key, std::string& pasted) override;
  bool next_input(const Video& video, KeyPress& key, std::string& pasted, bool takes_paste);
  void show_progress(const Video& video) override;
  void write_console(uint8_t ch) override;
  void release_terminal(const Video& video) override;
  void reclaim_terminal() override;
  bool break_requested() override;
  [[noreturn]] void end_program(int status) override;
};

/// A script's code for typing the code-page character `ch`: below 200 a KeyCode
/// is that character, but 200 to 255 would be extended keys.
constexpr int typed_character(uint8_t ch) { return 0x10000 + ch; }
/// Queues one KeyCode: a character below 200 as itself, 200 and more as an
/// extended key; a typed_character as that character.
void push_key(HeadlessConsole& console, int key_code);
/// Queues one KeyCode typed once the first `after_keys` scripted keys were read.
void type_during_work(HeadlessConsole& console, int key_code, size_t after_keys);
/// Queues each character of a text as a typed key.
void push_text(HeadlessConsole& console, const std::string& text);
/// Queues a paste of `text` (code-page characters, as the terminal reader
/// gives a paste): taken as typed at a line prompt, dropped at any other key wait.
void push_paste(HeadlessConsole& console, const std::string& text);
