#pragma once
// Host text as a line shows it: a name character by character, escapes for
// what must not show raw, figures and stamps, and long text cut at its left.
#include <cstdint>
#include <string>
#include <vector>

/// One character of a name as a line shows it: its text and its columns.
struct Shown {
  std::string text;
  int width = 0;
};

/// How a line shows one well-formed character `u` (its UTF-8 `bytes`) that is
/// no control character; false to show it as the escapes of its bytes.
using ShowCharacter = bool (*)(char32_t u, const std::string& bytes, Shown& shown);
/// The characters of UTF-8 `text` as `show` shows them; control characters
/// (is_control_character) and bytes that begin no well-formed character as
/// escapes ("\x1B"), so that nothing of a name reaches a screen raw.
std::vector<Shown> shown_characters(const std::string& text, ShowCharacter show);
/// The units joined, cut at the left behind "..." when they take more than
/// `room` columns, so that the end of the text (a name) stays in sight.
std::string cut_at_left(const std::vector<Shown>& units, int room);
/// 48213 as "48,213".
std::string digits_grouped(uint64_t n);
/// Seconds since the epoch as the local "YYYY-MM-DD HH:MM:SS".
std::string local_time_text(int64_t seconds);
