#pragma once
// Changed cells written straight to the terminal with the strings of its
// terminfo entry, remembering from one show to the next which attributes are
// in effect and where the cursor is. (An ncurses refresh returns to plain
// attributes at its end and sets them again at the next one: a quarter of
// the bytes of a cursor move.)
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/terminal/palette.h"

/// The strings of the terminal in use that the writer sends; empty where the
/// entry has none.
struct TerminalStrings {
  std::string cup, hpa, vpa, cuf, cub, cuf1, cub1, cud1, cr, el;
  std::string setaf, setab, op, sgr0, sgr, bold, reverse, blink;
  bool moves_with_attributes = false;  ///< the cursor may move while attributes are on
  bool margin_wraps = false;           ///< a glyph in the last column moves the cursor on
  bool wrap_waits = false;             ///< ... only when the next glyph comes
  /// The parameter strings as formatted so far, by string and parameters:
  /// terminfo formats each once, not for every move weighed.
  std::unordered_map<uint64_t, std::string> formatted;
};

/// What the terminal was last left with: where its cursor is and which
/// attributes the next glyph gets.
struct TerminalPen {
  bool cursor_known = false;
  int row = 0;
  int column = 0;
  bool coloured = false;  ///< colours set; else the terminal's own
  short foreground = 0;
  short background = 0;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool attributes_known = true;  ///< false: the next look is set whole (what ncurses left is its own)
};

/// A string capability of the terminal in use, without padding; empty when it has none.
std::string terminal_string(const char* name);
/// The strings of the terminal in use.
TerminalStrings terminal_strings();

/// Writes all of `bytes` to `fd`, again after a signal; stops at an error.
void write_all(int fd, const std::string& bytes);

/// True when the writer can draw on the terminal: it can place the cursor,
/// clear a line, return to plain attributes, set colours when `colour`, and
/// no glyph in the bottom right corner scrolls it.
bool writer_can_draw(const TerminalStrings& strings, bool colour);

/// Appends the shortest string that moves the cursor to `row`, `column`.
void move_pen(std::string& out, TerminalStrings& strings, TerminalPen& pen, int row, int column);

/// Appends what the glyphs after it need to show in `look` (its colours only
/// when `colour`), nothing for what is in effect already.
void set_pen_look(std::string& out, TerminalStrings& strings, TerminalPen& pen, const CellLook& look,
                  bool colour);

/// Appends what returns to plain attributes in the terminal's own colours.
void reset_pen(std::string& out, const TerminalStrings& strings, TerminalPen& pen);

/// Appends one glyph (its bytes in `text`) in `look` at the cursor, which it
/// moves on; the terminal is `columns` wide. In colour a blank keeps the
/// attributes in effect where they show it alike (the same background and
/// blinking, no reverse video), unless `exact` asks for its own.
void put_glyph(std::string& out, TerminalStrings& strings, TerminalPen& pen, const std::string& text,
               bool blank, const CellLook& look, bool colour, bool exact, int columns);
