#pragma once
// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#include <cstdint>
#include <string>

/// The length (1 to 4) of the sequence that byte `lead` begins; 0 when no
/// well-formed sequence begins with it (80h to C1h, F5h and up).
int utf8_length(uint8_t lead);
/// True when `byte` may stand at place `index` (1 to 3) of a sequence begun by `lead`.
bool utf8_continues(uint8_t lead, int index, uint8_t byte);
/// The code point of a well-formed sequence of `length` bytes.
char32_t utf8_value(const uint8_t* bytes, int length);
/// Appends the UTF-8 bytes of `code_point` (below U+10000).
void append_utf8(std::string& out, uint32_t code_point);
/// The well-formed character at `at` of `text`: its length in bytes, with its
/// code point in `value`, or 0 when the byte there begins none.
int utf8_character(const std::string& text, size_t at, char32_t& value);

/// True for what must never reach a terminal raw: the control characters
/// (C0, DEL, C1) and the bidirectional formatting characters (U+061C,
/// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which would reorder
/// the text around them on the screen.
bool is_control_character(char32_t u);

/// `text` with every control character (is_control_character) and every byte that
/// begins no well-formed character written as \xNN, for a message that
/// echoes what the user or the environment gave.
std::string escaped_controls(const std::string& text);
