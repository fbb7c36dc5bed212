#pragma once

struct Program;

/// Checks a typed directory path meant for `window` and turns it into the full
/// form in place (buffer of 70 bytes); false with a message shown when DOS
/// refuses it or it names the other window's directory. The current directory
/// of the drive is the same afterwards, whatever the result.
bool validate_path(Program& program, char* buffer, int window);
/// Turns the letters a to z of a text into upper case, in place; nothing else changes.
void upper_case_letters(char* text);
/// The drive letter a typed path names ("C" for "C:..."), 0 for the default drive.
char typed_drive(const char* text);
/// The current directory, in full form, of the drive that an upper-case typed
/// path names (the default drive when it names none) into `directory` (70
/// bytes); false when there is no such drive, also when the character before
/// the colon is no letter.
bool typed_drive_directory(Program& program, const char* text, char* directory);
