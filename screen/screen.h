#pragma once
#include <cstdint>

#include "core/pool.h"

struct Program;

/// The attributes the program passes; on a colour display put_char adds the blue background.
constexpr uint8_t kNormal = 0x07;   ///< window text, prompts, messages, menu labels, unmarked entry lines
constexpr uint8_t kReverse = 0x70;  ///< frame bars, title and status lines, the selected menu item, marked lines
constexpr uint8_t kBright = 0x0F;   ///< the drive or label line, the entry pointer, help and notice text

/// One rectangle of the screen with its own frame, writing area, logical cursor
/// and attribute. Six of them live in the pool, numbered 0 to 5.
struct ScreenWindow {
  int16_t outer_top = 0, outer_left = 0, outer_bottom = 0, outer_right = 0;
  int16_t cursor_row = 0, cursor_column = 0;  ///< relative to the inner top-left corner
  int16_t attribute = kNormal;
  int16_t inner_top = 0, inner_left = 0, inner_bottom = 0, inner_right = 0;
};

constexpr int kScreenWindows = 6;
constexpr int kLeftWindow = 1;         ///< the left directory window
constexpr int kRightWindow = 2;        ///< the right directory window
constexpr int kMessageWindow = 3;      ///< rows 23 and 24: the command menu and the dialogue
/// The directory window beside `window`.
constexpr int other_window(int window) { return kLeftWindow + kRightWindow - window; }

/// The screen's layout: the directory windows (or a dump) over rows 0 to 22,
/// the left one in columns 0 to 38, the right one in 41 to 79; the message
/// window on rows 23 and 24 across all 80 columns.
constexpr int kWindowBottomRow = 22;
constexpr int kLeftWindowRightColumn = 38;
constexpr int kRightWindowLeftColumn = 41;
constexpr int kMessageTopRow = 23;
constexpr int kBottomRow = 24;
constexpr int kRightColumn = 79;
constexpr int kDefaultAttribute = -1;  ///< put_char: use the window attribute
constexpr int kDefaultBackground = -1; ///< put_char: 10h on colour, 00h on monochrome

/// The screen layer's state: the window records, the colour choice and the one saved cursor.
struct ScreenState {
  PoolRef windows[kScreenWindows] = {};
  bool shown = false;  ///< init_screen has run: messages go to the screen, no longer to the console
  bool colour_flag = true;
  int saved_row = 0;
  int saved_column = 0;
};

/// The record of screen window w (0 to 5).
ScreenWindow& screen_window(Program& program, int w);

/// Reads the equipment word: false for an 80x25 monochrome adapter.
bool detect_colour_display(Program& program);
/// Mode 03h when colour_flag is set, 02h otherwise.
void set_text_mode(Program& program);
/// Mode 02h, black and white, whatever colour_flag says.
void set_bw_text_mode(Program& program);
/// Takes the six window records from the pool; false, with every one given
/// back, when the pool refuses one.
bool allocate_screen_windows(Program& program);
/// Gives the six window records back to the pool.
void release_screen_windows(Program& program);
/// Defines window 0 (its record allocated) as the whole screen and blanks it: the screen is up.
void init_screen(Program& program);
/// Defines window w, blanks its outer rectangle, draws the frame and sets the inner rectangle.
void open_window(Program& program, int w, uint8_t attr, int top, int left, int bottom, int right, bool framed = true);
/// Fills the outer rectangle with blanks in 10h (colour) or 00h; logical cursor to (0, 0).
void blank_window(Program& program, int w);
/// lines 1: scrolls the inner rectangle up a line; 0: clears it and homes the cursor.
void scroll_up(Program& program, int w, int lines = 1);
/// Scrolls the inner rectangle down a line; the logical cursor row follows.
void scroll_down(Program& program, int w, int lines = 1);
/// The whole screen blank in 07h.
void reset_screen(Program& program);
/// Sets the logical cursor, relative to the inner top-left corner; nothing is drawn.
void move_cursor(Program& program, int w, int row, int column);
/// Puts the hardware cursor at the window's logical cursor.
void place_cursor(Program& program, int w);
/// Writes ch in attr OR background at the logical cursor unless it lies beyond the inner width
/// (window 0: off the screen); the column always advances and the hardware cursor follows.
void put_char(Program& program, int w, uint8_t ch, int attr = kDefaultAttribute, int background = kDefaultBackground);
/// Steps back a column, writes a blank there in the window attribute and steps back again.
void erase_char(Program& program, int w);
/// put_char for every character of a NUL-terminated text.
void put_text(Program& program, int w, const char* text, int attr = kDefaultAttribute, int background = kDefaultBackground);
/// Writes a framed, centred line on outer row top + line; returns inner bottom - inner top.
int put_title(Program& program, int w, const char* text, uint8_t attr, int line = 1);
/// Keeps the hardware cursor in the one save slot, and puts it back from there.
void save_cursor(Program& program);
void restore_cursor(Program& program);
