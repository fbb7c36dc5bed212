/*
 * Settles what to copy and where to, then copies files of the current window one at a time.
 * copy_command fixes the scope first, then the destination, and giving up at either step leaves
 * before a file is touched. The file under the cursor goes straight to copy_file, while a group
 * goes through copy_entry, which tests the space before each file. The scope step has to come
 * before the question text, because it rules out an empty window, for which cursor_entry gives
 * null.
 */
#include "commands/copy.h"

#include <cstring>

#include "commands/between_files.h"
#include "commands/copy_engine.h"
#include "commands/scope.h"
#include "commands/validate_path.h"
#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/current_window.h"
#include "windows/loading.h"

namespace {

// Must stay equal to kQuestionLine: transfer_question is declared with that size in the header,
// and another size here would define a different overload.
constexpr int kLine = kQuestionLine;

bool is_directory(const DirEntry& entry) { return (entry.attribute & kAttrDirectory) != 0; }

// The entry under the cursor, with no space test; only a file large enough to
// show its progress gets a status text.
void copy_current_entry(Program& program, const char* destination) {
  const DirEntry& entry = *cursor_entry(program);
  BoundedText<16> name = short_entry_name(entry);
  // Declared outside the block below because CopyProgress keeps only a pointer to this text, which
  // copy_file still reads while it copies.
  BoundedText<kLine> status;
  CopyProgress progress;
  if (entry.size.value() >= kProgressBytes) {
    append_text(status, "Copying ", name.bytes);
    show_status(program, status.bytes);
    progress = {status.bytes, entry.size.value()};
  }
  copy_file(program, path_text(program.pool, current_window_record(program).path), name.bytes, entry.date, entry.time,
            destination, progress);
}

// Marked entries or all files, first to last, until the space test stops the
// command or the user declines to go on after a failed copy or an Esc.
void copy_entries(Program& program, uint8_t scope, const char* destination) {
  int first = next_file_in_scope(program, scope, 0);
  for (int i = first; i != 0; i = next_file_in_scope(program, scope, i)) {
    // Skipped for the first file, so the user is asked about going on only between two files, with
    // one copy already behind.
    if (i != first && !go_on_between_files(program)) return;
    EntryCopy copied = copy_entry(program, i, destination, "Copying ");
    if (copied == EntryCopy::kNoSpace) return;
    if (copied == EntryCopy::kFailed && !ask_yes_no(program, "Continue with the next file? ")) return;
  }
  drop_typed_keys(program);
}

}  // namespace

EntryCopy copy_entry(Program& program, int index, const char* destination, const char* status, bool commit) {
  // Comes before the status text and the copy, so a refusal leaves the destination untouched. A
  // changed floppy passes without being measured again.
  if (!check_space(program, destination, index)) return EntryCopy::kNoSpace;
  const DirEntry& entry = entry_at(program.pool, current_window_record(program).entries, index);
  BoundedText<16> name = short_entry_name(entry);
  BoundedText<kLine> text;
  append_text(text, status, name.bytes);
  show_status(program, text.bytes);
  // The size is passed for small files too: show_percentage itself ignores those below
  // kProgressBytes.
  bool copied = copy_file(program, path_text(program.pool, current_window_record(program).path), name.bytes, entry.date,
                          entry.time, destination, CopyProgress{text.bytes, entry.size.value()}, commit);
  return copied ? EntryCopy::kCopied : EntryCopy::kFailed;
}

void copy_command(Program& program) {
  uint8_t scope = choose_file_scope(program, "Cannot copy a directory");
  if (scope == kCmdEnd) return;
  BoundedText<kLine> question;
  transfer_question(program, "Copy ", scope, question);
  BoundedText<kPathBlock> destination;
  if (!choose_destination(program, question.bytes, destination)) return;
  if (scope == kCmdCurrentEntry) copy_current_entry(program, destination.bytes);
  else copy_entries(program, scope, destination.bytes);
  // Runs even when copying failed or stopped early, since files before that point may already be
  // in the directory.
  reload_other_window(program, destination.bytes);
}

uint8_t choose_file_scope(Program& program, const char* directory_refusal) {
  uint8_t scope = choose_scope(program, ScopeVariant::kGeneral);
  if (scope != kCmdCurrentEntry) return scope;
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return kCmdEnd;  // an empty window has no entry to act on
  if (!is_directory(*entry)) return scope;
  show_message(program, directory_refusal);
  return kCmdEnd;
}

void transfer_question(Program& program, const char* verb, uint8_t scope, BoundedText<kLine>& question) {
  const char* directory = path_text(program.pool, current_window_record(program).path);
  append_text(question, verb);
  if (scope == kCmdMarkedEntries) {
    append_text(question, "marked files in ", directory);
  } else if (scope == kCmdCurrentEntry) {
    // The short name is a temporary that lives until the end of this statement, long enough for
    // append_text to copy it.
    append_text(question, directory, short_entry_name(*cursor_entry(program)).bytes);
  } else {
    append_text(question, "ALL files in ", directory);
  }
  append_text(question, " to ");
}

bool choose_destination(Program& program, const char* question, PathText& destination, DestinationPrompt ask) {
  const DirWindow& other = other_window_record(program);
  if (other.entries == 0) return ask(program, destination);
  append_text(destination, path_text(program.pool, other.path));
  BoundedText<kLine> asked;
  append_text(asked, question, destination.bytes, " ? ");
  // A yes skips the prompt, as the destination already holds the other window's path; a no leads
  // to the typed path instead of ending the command.
  return ask_yes_no(program, asked.bytes) || ask(program, destination);
}

bool ask_destination(Program& program, PathText& destination) {
  int other = other_window(program.windows.current_window);
  TypedLine typed;
  do {
    if (!ask_line(program, "Destination path? ", typed)) return false;
  } while (!validate_path(program, typed.bytes, destination, other));
  return true;
}

void reload_other_window(Program& program, const char* destination) {
  // Makes the other window current until this object goes out of scope, so the calls below act on
  // that one and the early return restores the user's window too.
  CurrentWindowFor other(program.windows, other_window(program.windows.current_window));
  const DirWindow& window = current_window_record(program);
  if (window.entries == 0 || std::strcmp(path_text(program.pool, window.path), destination) != 0) return;
  reread_window(program);
}
