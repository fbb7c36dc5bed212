#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/video.h"

/// The program's exit statuses, one table for every way it ends.
enum ExitStatus : int {
  kExitOrdinary = 0,  ///< Quit, or the start directory's console message
  kExitFailed = 1,    ///< a start refused for memory, or the last directory not written
  kExitUsage = 2,     ///< a host option, the terminal or a start directory refused
  kExitBreak = 130,   ///< Ctrl-C or a terminating signal
};

/// A key as the PC keyboard delivers it: its character, or character 0 and the scan code.
struct KeyPress {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

/// Scan codes that no PC key has, for the two markers a terminal sends around
/// pasted text (bracketed paste): they never reach the program as keys.
constexpr uint8_t kPasteStartScan = 0xFE;
constexpr uint8_t kPasteEndScan = 0xFF;

/// The KeyCode that the keyboard reader makes of a key: its character, or 200
/// plus the scan code of an extended key.
constexpr int key_code_of(const KeyPress& key) { return key.ch != 0 ? key.ch : 200 + key.scan; }
/// The key that a KeyCode stands for: below 200 a character, else an extended key.
constexpr KeyPress key_press_of(int key_code) {
  return key_code >= 200 ? KeyPress{0, static_cast<uint8_t>(key_code - 200)} : KeyPress{static_cast<uint8_t>(key_code), 0};
}

/// The host's facts of the entry under the current window's cursor, for the
/// host line that a terminal taller than the screen shows below it.
struct HostEntry {
  std::string path;       ///< the host path
  bool directory = false;
  uint64_t size = 0;      ///< bytes
  int64_t modified = 0;   ///< seconds since the epoch
};

/// What shows the emulated screen and delivers keys: the terminal backend for
/// users, the headless backend for tests. The DOS and video services are its
/// only callers.
struct Console {
  virtual ~Console() = default;
  /// Shows the current screen, then blocks until a key comes; false instead when
  /// Ctrl-C or a terminating signal arrives (the caller then ends the program).
  virtual bool wait_key(const Video& video, KeyPress& key) = 0;
  /// As wait_key, but input that is no key ends the wait too, named in
  /// `not_a_key` ("ESC O 2 X"; empty when a key came): for the key probe.
  virtual bool wait_input(const Video& video, KeyPress& key, std::string& not_a_key) {
    not_a_key.clear();
    return wait_key(video, key);
  }
  /// Takes a key that was typed and is waiting, without waiting for one:
  /// `got` says whether one was there (never, unless the backend says). False
  /// instead when Ctrl-C or a terminating signal arrived, or no key can come
  /// any more (the caller then ends the program).
  virtual bool poll_key(const Video& video, KeyPress& key, bool& got) {
    (void)video;
    (void)key;
    got = false;
    return !break_requested();
  }
  /// As wait_key, for a line prompt, where pasted text counts as typed: text
  /// pasted into the terminal ends the wait too, in `pasted` (then `key` is
  /// left as it was): its code-page characters up to its first CR or LF,
  /// control characters left out. Elsewhere a paste is dropped whole, so that
  /// it never acts as keys.
  virtual bool wait_line_key(const Video& video, KeyPress& key, std::string& pasted) {
    pasted.clear();
    return wait_key(video, key);
  }
  /// Offered the screen at every DOS call once the program has drawn, so that long
  /// work is seen as it goes; the backend shows it at most every tenth of a second.
  virtual void show_progress(const Video& video) = 0;
  /// Shown the screen now, whatever the throttle says: a DOS call that may take
  /// long starts while the screen drawn so far has not been shown. An offer
  /// where the backend has no throttle.
  virtual void show_before_long_call(const Video& video) { show_progress(video); }
  /// Writes one byte to the console before the screen exists (standard output).
  virtual void write_console(uint8_t ch) = 0;
  /// Hands the terminal to a child program: line mode, on a cleared screen.
  /// What the child leaves on it stays after reclaim_terminal, until the
  /// program sets a video mode again: until then no screen is shown, and a
  /// key wait shows only the message row, below the child's output.
  virtual void release_terminal(const Video& video) = 0;
  /// The child has ended.
  virtual void reclaim_terminal() = 0;
  /// True once Ctrl-C, SIGTERM or SIGHUP has been noticed.
  virtual bool break_requested() = 0;
  /// Readies the terminal before the first screen is drawn; false, its reason
  /// on standard error, when it cannot show one (the run then ends, kExitUsage).
  virtual bool open_screen() { return true; }
  /// Ends the program with `status` (kExitBreak after Ctrl-C): restores the
  /// terminal and leaves the process, as DOS ends a program on Ctrl-Break; the
  /// headless backend instead unwinds to its test runner.
  [[noreturn]] virtual void end_program(int status) = 0;
  /// Set by the DOS layer: the entry under the cursor as the host knows it,
  /// false when there is none; looked up only where a host line is shown.
  std::function<bool(HostEntry& entry)> host_entry;
};
