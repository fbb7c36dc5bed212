#pragma once
#include "windows/records.h"

struct Program;

/// The main loop's Move (menu item Move, key M): the marked files, the file
/// under the cursor or all files of the current window into another directory
/// of the same drive, each by one rename. Afterwards the source window is read
/// again, and the other window too when it shows the destination.
void move_command(Program& program);

/// Asks "Destination path? " as ask_destination does, but a typed path whose
/// second character is no colon is first given the drive of `source_path` (its
/// first two characters): \ARCHIVE from C:\WORK\ is C:\ARCHIVE, an empty line
/// is C: alone. True with the full path in `destination`, false when the user
/// pressed Esc.
bool ask_destination_same_drive(Program& program, PathText& destination, const char* source_path);

/// Renames `old_name` to `new_name` (DOS 56h). False after the message
/// new_name + " already exists ", which stands for every refusal.
bool move_file(Program& program, const char* old_name, const char* new_name);
