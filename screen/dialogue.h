#pragma once
#include "core/bounded_text.h"

struct Program;

/// Longest line that ask_line takes; a further character is refused with the bell.
constexpr int kLineLimit = 65;
/// A line as ask_line reads it: up to kLineLimit characters and the NUL.
using TypedLine = BoundedText<kLineLimit + 1>;

/// Shows the prompt on row 24 and reads a line of code-page characters:
/// true on Enter, false with an empty line on Esc.
bool ask_line(Program& program, const char* prompt, TypedLine& line);
/// Shows the question and reads one key: true only for Y or y.
bool ask_yes_no(Program& program, const char* question);
/// Shows the text with "  Press any key to continue  " and waits for any key.
void show_message(Program& program, const char* text);
/// As show_message, with `line` on row 23 above it, from column 1.
void show_message_with_line(Program& program, const char* line, const char* text);
/// Reports a message: once the screen exists as show_message does; before it
/// (start-up and the start directory) as a line on the DOS console, CR LF ended.
void report_message(Program& program, const char* text);
/// Shows the text and returns at once.
void show_status(Program& program, const char* text);
