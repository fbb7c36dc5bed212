#pragma once
// The Copy command, and the two steps that Move and Backup share with it:
// asking for a destination directory, and reading the other window again
// after files were put into it.
//
// How Move and Backup use the shared steps:
//   char destination[kPathBlock];
//   if (!ask_destination(program, destination)) return;  // Esc: nothing done
//   ... put files into `destination` ...
//   reload_other_window(program, destination);            // re-read only if it shows that directory

#include "core/bounded_text.h"
#include "windows/records.h"

struct Program;

/// The main loop's Copy (menu item Copy, key C): the marked files, the file
/// under the cursor or all files of the current window into the other
/// window's directory or a typed one.
void copy_command(Program& program);

/// The destination of Copy and Backup into `destination`: with no directory in
/// the other window it is asked for at once (ask_destination); otherwise it is
/// the other window's directory when the user answers Y to `question` +
/// that directory + " ? ", else asked for. False when the user pressed Esc.
bool choose_destination(Program& program, const char* question, BoundedText<kPathBlock>& destination);

/// Asks "Destination path? " until the typed path passes validation as a path
/// for the other window (a refusal shows its message and asks again, the line
/// empty): true with the full, upper-case directory path in `destination`
/// (kPathBlock bytes), false when the user pressed Esc.
bool ask_destination(Program& program, char* destination);

/// How one entry's copy ended (copy_entry).
enum class EntryCopy { kNoSpace, kFailed, kCopied };

/// What Copy and Backup do with one file of the current window (entry `index`):
/// the space test, the status text `status` + name.ext, the copy with the
/// entry's date and time, and its progress for a large file. kNoSpace when the
/// space test stopped the command; kFailed after the copy's own message.
EntryCopy copy_entry(Program& program, int index, const char* destination, const char* status);

/// When the other window has a directory and it is exactly `destination`, reads
/// it again: its entries replaced by a fresh listing with nothing marked, its
/// header lines refreshed and, unless it shows the help text or the notice, its
/// list drawn with the cursor on the first entry. The current window stays current.
void reload_other_window(Program& program, const char* destination);
