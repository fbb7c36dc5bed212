#pragma once
// The Copy command, and the two steps that Move and Backup share with it:
// asking for a destination directory, and reading the other window again
// after files were put into it.
//
// How Move and Backup use the shared steps:
//   PathText destination;
//   if (!ask_destination(program, destination)) return;  // Esc: nothing done
//   ... put files into `destination.bytes` ...
//   reload_other_window(program, destination.bytes);      // re-read only if it shows that directory

#include <cstdint>

#include "core/bounded_text.h"
#include "windows/records.h"

struct Program;

/// The main loop's Copy (menu item Copy, key C): the marked files, the file
/// under the cursor or all files of the current window into the other
/// window's directory or a typed one.
void copy_command(Program& program);

/// Asks "Destination path? " until the typed path passes validation as a path
/// for the other window (a refusal shows its message and asks again, the line
/// empty): true with the full, upper-case directory path in `destination`,
/// false when the user pressed Esc.
bool ask_destination(Program& program, PathText& destination);

/// How a command has a destination typed: ask_destination, or Move's own,
/// which completes a path without a drive with the source's drive.
using DestinationPrompt = bool (*)(Program& program, PathText& destination);

/// Bytes of a question or status text with a full name in it.
constexpr int kQuestionLine = 160;

/// The scope of Copy and Move (choose_scope, general variant), Current entry
/// only on a file: kCmdEnd when the user gave the command up, when the window
/// has no entry, or after the message `directory_refusal` on a directory.
uint8_t choose_file_scope(Program& program, const char* directory_refusal);

/// The question of Copy and Move up to its destination: `verb` ("Copy "), what
/// the scope names ("marked files in " + the current window's path, that path
/// + the NAME.EXT under the cursor, or "ALL files in " + the path), " to ".
void transfer_question(Program& program, const char* verb, uint8_t scope, BoundedText<kQuestionLine>& question);

/// The destination of Copy, Move and Backup into `destination`: with no
/// directory in the other window it is asked for at once (`ask`); otherwise it
/// is the other window's directory when the user answers Y to `question` +
/// that directory + " ? ", else asked for. False when the user pressed Esc.
bool choose_destination(Program& program, const char* question, PathText& destination,
                        DestinationPrompt ask = ask_destination);

/// How one entry's copy ended (copy_entry).
enum class EntryCopy { kNoSpace, kFailed, kCopied };

/// What Copy and Backup do with one file of the current window (entry `index`):
/// the space test, the status text `status` + name.ext, the copy with the
/// entry's date and time, and its progress for a large file; with `commit`,
/// committed as copy_file says. kNoSpace when the space test stopped the
/// command; kFailed after the copy's own message.
EntryCopy copy_entry(Program& program, int index, const char* destination, const char* status, bool commit = false);

/// When the other window has a directory and it is exactly `destination`, reads
/// it again: its entries replaced by a fresh listing with nothing marked, its
/// header lines refreshed and, unless it shows the help text or the notice, its
/// list drawn with the cursor on the first entry. The current window stays current.
void reload_other_window(Program& program, const char* destination);
