#pragma once
#include <cstdint>

/// The Unicode character that shows each character of the PC code page 437
/// (00h as a blank, 01h-1Fh and 7Fh as their graphic symbols).
extern const char32_t kCp437Unicode[256];

/// An ASCII character that stands for each code-page character where the
/// terminal cannot show the Unicode one: letters without accents, + - | = for
/// box lines, # for blocks and shades.
char cp437_ascii(uint8_t ch);

/// The code-page character for a typed Unicode character, or -1 when the code
/// page has none.
int cp437_from_unicode(char32_t u);
