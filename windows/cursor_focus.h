#pragma once
// What the program lets the terminal know of the user's focus: the entry
// under the current window's cursor, read while a key is awaited, for the
// host line of a terminal taller than the screen.
#include <string>

struct Program;

/// The DOS full name of the entry under the current window's cursor ("." and
/// ".." as the directory they name); false when the current window shows no
/// listing (the help text, the notice, a dump).
bool cursor_focus_name(Program& program, std::string& name);
/// Hands cursor_focus_name to the DOS layer, once the window records exist.
void publish_cursor_focus(Program& program);
