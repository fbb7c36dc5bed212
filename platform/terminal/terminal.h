#pragma once
// One terminal driven through ncursesw: the emulated screen drawn on it
// (terminal_screen.cpp), keys read from it (terminal_input.cpp). The console
// backend owns one; tests open one on a pseudo-terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/cell_writer.h"
#include "platform/terminal/screen_fit.h"

struct screen;  // ncurses' SCREEN

/// What the terminal shows and how it draws it.
struct TerminalScreen {
  bool colour = false;      ///< drawn in the CGA palette, else plain, bold and reverse
  int colours = 0;          ///< the terminal's number of colours
  short pairs[16 * 8] = {}; ///< colour pair for foreground * 8 + background; 0 not made yet
  short next_pair = 1;
  char32_t glyphs[256] = {};          ///< what shows each code-page character
  bool unicode = false;     ///< the locale shows Unicode characters (else only ASCII reaches the terminal)
  Cell shown[kScreenRows][kScreenColumns];  ///< what the terminal shows now
  bool shown_valid = false; ///< false: the next show repaints every cell
  int shown_rows = 0;       ///< the terminal's size at the last show; another size repaints every cell
  int shown_columns = 0;
  uint32_t shown_clears = 0;  ///< the screen's clears at the last show; another count repaints every cell
  ScreenFit fit = ScreenFit::whole;  ///< how the screen sat on the terminal at the last show
  std::string host_line;        ///< the host line to show below the screen, where there is room
  std::string host_line_shown;  ///< the host line the terminal shows
  int output_fd = -1;           ///< where the cell writer sends its bytes
  TerminalStrings strings;      ///< the terminal's strings for the cell writer
  bool writes_cells = false;    ///< changes go through the cell writer, else through an ncurses refresh
  TerminalPen pen;              ///< what the cell writer left on the terminal
  std::string paste_on;         ///< turns bracketed paste on (terminfo's BE); empty where the terminal has none
  std::string paste_off;        ///< and off again (BD)
};

/// A terminal key code of ncurses and the PC key it stands for.
struct KeyBinding {
  int code = 0;
  KeyPress key;
};

/// An escape sequence and the PC key it stands for.
struct SequenceBinding {
  std::string bytes;
  KeyPress key;
};

/// What reading keys from the terminal needs.
struct TerminalKeyboard {
  std::vector<KeyBinding> keys;
  /// Every sequence ncurses was taught for a bound code, for a sequence whose
  /// bytes came too far apart for ncurses to recognise it.
  std::vector<SequenceBinding> sequences;
  int input_fd = -1;
  bool utf8 = true;          ///< the locale's character set is UTF-8
  bool brackets_paste = false;  ///< the terminal marks pasted text (bracketed paste is turned on)
  int empty_ready_reads = 0; ///< reads in a row that found the input ready but brought nothing
};

struct Terminal {
  screen* handle = nullptr;
  TerminalScreen display;
  TerminalKeyboard keyboard;
  int output_fd = -1;
  bool had_foreground = false;  ///< the terminal's foreground was this program's when a child got it
};

/// True when the NO_COLOR variable is set and not empty: the user wants no colours.
bool no_colour_requested();

/// Sets up the terminal `term_name` (the TERM variable when null) on the two
/// streams: locale, full-screen mode, colours, keys. False with a message in
/// `error` when the terminal cannot be driven.
bool open_terminal(Terminal& terminal, FILE* input, FILE* output, const char* term_name, std::string& error);
/// Leaves full-screen mode, restoring the terminal as the shell had it
/// (before a child program runs, and at the end); the next show resumes it.
void suspend_terminal(Terminal& terminal);
/// Leaves full-screen mode for good and frees the terminal.
void close_terminal(Terminal& terminal);

/// Each time full-screen mode begins or resumes: bracketed paste on, and the
/// bytes that leave full-screen mode (bracketed paste off among them) armed
/// for a fatal signal to write, and Ctrl-Z to write the paste switches around its stop.
void enter_program_modes(const TerminalScreen& display);

/// Chooses colours and glyphs for the terminal just set up: the CGA palette
/// unless it has fewer than 8 colours or NO_COLOR asks for none; Unicode
/// glyphs where the locale shows them, ASCII stand-ins elsewhere.
void set_up_display(TerminalScreen& display);

/// Brings the terminal up to date with the screen: only the cells that
/// changed (every cell after a clear of the whole screen, a resize or a
/// suspension), then the hardware cursor. A whole screen goes through an
/// ncurses refresh; changes through the cell writer where the terminal allows. A terminal of 24 rows shows it as
/// fit_screen says; a smaller one shows a short notice instead; a larger one
/// shows the screen at its top left and the host line below it.
void show_screen(TerminalScreen& display, const Video& video);
/// Returns the terminal to plain attributes, as ncurses takes it to be,
/// before ncurses draws on it again or hands it over.
void leave_cell_writer(TerminalScreen& display);
/// True when the terminal has a row below the screen for the host line.
bool shows_host_line();
/// Sets the host line that the next show draws: `entry`'s, or a blank one.
void set_host_line(TerminalScreen& display, const HostEntry* entry);


/// What one read brought: a key, nothing within the time, a new terminal size,
/// input that is no key of the PC keyboard (dropped), text pasted into the
/// terminal, or the end of all input (the terminal hung up, or input at its
/// end), after which no key will come.
enum class TerminalInput { key, nothing, resized, ignored, pasted, closed };
/// Waits up to `timeout_ms` for a key. Unknown escape sequences are dropped
/// whole, so that none of their characters acts as a key; `not_a_key`, when
/// given, then names what came ("ESC O 2 X", or `pasted "today"` for a
/// paste). A paste's text goes to `pasted`, when given (take_key says what of it).
TerminalInput read_terminal_key(TerminalKeyboard& keyboard, KeyPress& key, int timeout_ms,
                                std::string* not_a_key = nullptr, std::string* pasted = nullptr);

/// Blocks without a timeout until input comes, the terminal is resized or a
/// break signal (Ctrl-C, SIGTERM, SIGHUP) arrives, and returns what a read
/// then brings: `nothing` after a signal or for input that the next call
/// reads. Waiting wakes the process for nothing else.
TerminalInput wait_terminal_key(TerminalKeyboard& keyboard, KeyPress& key, std::string* not_a_key = nullptr,
                                std::string* pasted = nullptr);

/// Binds the ncurses key codes, terminfo capabilities and the extra
/// sequences of kKnownSequences to PC keys (after the terminal is set up),
/// and, where `keyboard.brackets_paste`, the paste markers (terminfo's PS and
/// PE) to kPasteStartScan and kPasteEndScan; lists every sequence of a bound
/// code in `keyboard.sequences`.
void bind_terminal_keys(TerminalKeyboard& keyboard, const char* term_name);
