#include "platform/terminal/terminal_console.h"

#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_options.h"
#include "platform/signals.h"
#include "platform/terminal/handover.h"
#include "platform/terminal/progress_throttle.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr uint8_t kCtrlL = 12;

long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

struct TerminalConsole final : Console {
  Terminal terminal;
  bool started = false;
  bool start_failed = false;             // the terminal could not be set up; no screen shows
  ProgressThrottle progress;             // long work shows the screen at most every 100 ms
  bool handed_over = false;              // a child got the terminal; its screen still stands
  uint32_t handover_mode_sets = 0;       // the video's mode sets when it got it

  ~TerminalConsole() override { close_terminal(terminal); }

  // The terminal is set up on first use, so that console messages before the
  // screen exists (and a program that ends before it) leave it untouched.
  // False, once said on standard error, when it cannot be.
  bool start() {
    if (started || start_failed) return started;
    std::string error;
    start_failed = !open_terminal(terminal, stdin, stdout, nullptr, error);
    if (start_failed) report_start_failure(error);
    started = !start_failed;
    return started;
  }

  // The opened screen counts as shown, so that the first screen, drawn next,
  // goes out whole at the first key wait; only drawing that takes longer than
  // the throttle's interval (a second directory being read) shows it before.
  bool open_screen() override {
    if (!start()) return false;
    progress_shown(progress, now_ms());
    return true;
  }

  // True while the child's screen stands: from the hand-over until the
  // program sets a video mode for its own screen again.
  bool child_screen(const Video& video) {
    if (!handed_over) return false;
    if (video.mode_sets == handover_mode_sets && started) return true;
    handed_over = false;
    if (started) end_handover(terminal);
    return false;
  }

  bool wait_key(const Video& video, KeyPress& key) override {
    std::string not_a_key;
    while (wait_for(video, key, not_a_key, nullptr))
      if (not_a_key.empty()) return true;
    return false;
  }

  bool wait_line_key(const Video& video, KeyPress& key, std::string& pasted) override {
    std::string not_a_key;
    pasted.clear();
    while (wait_for(video, key, not_a_key, &pasted))
      if (not_a_key.empty()) return true;
    return false;
  }

  bool wait_input(const Video& video, KeyPress& key, std::string& not_a_key) override {
    return wait_for(video, key, not_a_key, nullptr);
  }

  // The key wait: a key, input that is no key (named in `not_a_key`), or,
  // where `pasted` is given, text pasted into the terminal; other pastes are dropped.
  bool wait_for(const Video& video, KeyPress& key, std::string& not_a_key, std::string* pasted) {
    if (break_signal() != 0) return false;
    if (child_screen(video)) return read_line_mode_key(terminal, video, key) == TerminalInput::key;
    if (!start()) return false;
    show(video);
    progress_shown(progress, now_ms());
    while (break_signal() == 0) {
      KeyPress got;
      std::string text;
      Taken taken = take_input(video, wait_terminal_key(terminal.keyboard, got, &not_a_key, &text), got, not_a_key);
      if (taken == Taken::end) return false;
      if (taken == Taken::not_a_key) return true;
      if (taken == Taken::pasted && pasted != nullptr && !text.empty()) {
        *pasted = text;
        not_a_key.clear();
        return true;
      }
      if (taken == Taken::pasted) return true;  // named in `not_a_key`, for the key probe
      if (taken == Taken::key) {
        key = got;
        not_a_key.clear();
        return true;
      }
    }
    return false;
  }

  // Reads what was typed until a key or nothing comes; no screen is shown but
  // on a resize. Before the screen exists, and while a child's screen stands,
  // nothing typed is the program's.
  bool poll_key(const Video& video, KeyPress& key, bool& got) override {
    got = false;
    if (!started || child_screen(video)) return break_signal() == 0;
    while (break_signal() == 0) {
      KeyPress typed;
      TerminalInput input = read_terminal_key(terminal.keyboard, typed, 0);
      if (input == TerminalInput::nothing) return true;
      Taken taken = take_input(video, input, typed, "");
      if (taken == Taken::end) return false;
      if (taken == Taken::key) {
        key = typed;
        got = true;
        return true;
      }
    }
    return false;
  }

  // What one read of input comes to while the program's screen shows.
  enum class Taken { key, none, not_a_key, pasted, end };
  Taken take_input(const Video& video, TerminalInput input, const KeyPress& got, const std::string& not_a_key) {
    // A resize inside a paste has changed the terminal's size all the same.
    if (input == TerminalInput::resized || input == TerminalInput::pasted) show(video);
    // No key can come any more: the program ends as on a hang-up.
    if (input == TerminalInput::closed) return Taken::end;
    // Keys are not taken while the screen cannot be seen; Q ends the program there.
    if (terminal.display.fit == ScreenFit::too_small)
      return input == TerminalInput::key && (got.ch == 'q' || got.ch == 'Q') ? Taken::end : Taken::none;
    if (input == TerminalInput::pasted) return Taken::pasted;
    if (input == TerminalInput::ignored && !not_a_key.empty()) return Taken::not_a_key;
    if (input != TerminalInput::key) return Taken::none;
    // Ctrl-L repaints the terminal, as terminal programs do; it is no key of the program.
    if (got.ch == kCtrlL) {
      terminal.display.shown_valid = false;
      show(video);
      return Taken::none;
    }
    return Taken::key;
  }

  // Shows the screen, with the host line of the entry under the cursor where there is room for it.
  void show(const Video& video) {
    HostEntry entry;
    if (shows_host_line()) set_host_line(terminal.display, host_entry && host_entry(entry) ? &entry : nullptr);
    show_screen(terminal.display, video);
  }

  void show_progress(const Video& video) override {
    if (child_screen(video) || !progress_due(progress, now_ms()) || !start()) return;
    show_screen(terminal.display, video);
  }

  void show_before_long_call(const Video& video) override {
    if (child_screen(video) || !start()) return;
    show_screen(terminal.display, video);
    progress_shown(progress, now_ms());
  }

  void write_console(uint8_t ch) override {
    while (write(STDOUT_FILENO, &ch, 1) < 0 && errno == EINTR) {
    }
    // Written over the screen: the next show repaints it whole. The bell writes nothing there.
    if (ch != '\a') terminal.display.shown_valid = false;
  }

  void release_terminal(const Video& video) override {
    handed_over = true;
    handover_mode_sets = video.mode_sets;
    if (started) hand_over_terminal(terminal);
  }

  // The first show once the child's screen is gone resumes full-screen mode and repaints every cell.
  void reclaim_terminal() override {
    if (started) take_back_terminal(terminal);
    terminal.display.shown_valid = false;
  }

  bool break_requested() override { return break_signal() != 0; }

  [[noreturn]] void end_program(int status) override {
    // A child may have left its own modes on the terminal.
    if (handed_over) restore_terminal_modes();
    close_terminal(terminal);
    std::fflush(stdout);
    std::exit(status);
  }
};

}  // namespace

std::unique_ptr<Console> make_terminal_console() {
  install_signal_handlers();
  return std::make_unique<TerminalConsole>();
}
