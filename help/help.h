#pragma once

struct Program;

/// The maker's line on the right window's bottom frame row.
extern const char* const kMakerLine;

/// Writes the right window's frame while it has no directory: the program's
/// title (put_title's result becomes its last_row) and the maker's line.
void write_product_frame(Program& program);
/// Writes one text line on a window row from column 0 in bright.
void help_line(Program& program, int window, int row, const char* text);
/// Writes the support notice into the right window.
void show_notice(Program& program);
/// F1 (window 1) and F2 (window 2): flips a window between help text and listing.
void help_flip(Program& program, int window);
