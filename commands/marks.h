#pragma once
#include <cstdint>

#include "core/keyboard.h"

struct Program;
struct DirEntry;

/// F9: marks or unmarks the file under the cursor and moves the cursor down;
/// a directory is never marked.
void toggle_mark(Program& program);
/// Unmarks every entry of the current window.
void clear_marks(Program& program);
/// Sets the attribute byte of an entry of the current window to `wanted`, on
/// disk (4301h, bits 27h) and in its record. When DOS refuses, the record takes
/// what the disk holds (the change may have gone through in part), so the line
/// never shows a state the disk does not have; its directory bit is the scan's,
/// and when the disk cannot be read either the record stays as it was. A name
/// that does not fit would name another entry: it is left alone.
void store_entry_attribute(Program& program, DirEntry& entry, uint8_t wanted);
/// Shift-F3 to Shift-F6: hides, unhides, protects or unprotects the entries of a
/// chosen scope, on disk and in the window. Any other key acts as Shift-F6.
void change_attribute(Program& program, KeyCode key);
