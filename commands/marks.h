#pragma once
#include "core/keyboard.h"

struct Program;

/// F9: marks or unmarks the file under the cursor and moves the cursor down;
/// a directory is never marked.
void toggle_mark(Program& program);
/// Unmarks every entry of the current window.
void clear_marks(Program& program);
/// Shift-F3 to Shift-F6: hides, unhides, protects or unprotects the entries of a
/// chosen scope, on disk and in the window. Any other key acts as Shift-F6.
void change_attribute(Program& program, KeyCode key);
