#pragma once
#include "core/letters.h"
#include "windows/records.h"

struct Program;

/// Checks a typed directory path meant for `window` (up to kFullName bytes:
/// a window's path with a name after it) and gives its full form in `path`;
/// false with a message shown when DOS refuses it or it names the other
/// window's directory. The current directory of the drive is the same
/// afterwards, whatever the result.
bool validate_path(Program& program, const char* typed, PathText& path, int window);
/// The drive letter a typed path names ("C" for "C:..."), 0 for the default drive.
char typed_drive(const char* text);
/// The current directory, in full form, of the drive that an upper-case typed
/// path names (the default drive when it names none); false when there is no
/// such drive, also when the character before the colon is no letter.
bool typed_drive_directory(Program& program, const char* text, PathText& directory);
