#pragma once
// Letters as DOS treats them: upper case is ASCII's alone, and a drive letter
// has two numbers, counted from 1 or from 0 depending on the DOS call.
#include <cstdint>

/// A letter a to z as its capital; every other character as it is, as DOS folds names.
template <typename Character>
constexpr Character ascii_upper(Character c) {
  return c >= 'a' && c <= 'z' ? static_cast<Character>(c - 'a' + 'A') : c;
}

/// Turns the letters a to z of a text into upper case, in place; nothing else changes.
inline void upper_case_letters(char* text) {
  for (; *text != '\0'; ++text) *text = ascii_upper(*text);
}

/// The drive number of a drive letter (either case) where 1 is A and 0 the
/// default drive, as DOS 36h and 47h and an FCB's drive byte count.
constexpr uint8_t drive_number(char letter) { return static_cast<uint8_t>(ascii_upper(letter) - 'A' + 1); }
/// The drive index of a drive letter (either case) where 0 is A, as DOS 0Eh and 19h count.
constexpr uint8_t drive_index(char letter) { return static_cast<uint8_t>(ascii_upper(letter) - 'A'); }
/// The letter of a drive index.
constexpr char drive_letter(uint8_t index) { return static_cast<char>('A' + index); }
