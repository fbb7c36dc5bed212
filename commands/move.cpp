#include "commands/move.h"

#include <cstring>

#include "commands/between_files.h"
#include "commands/copy.h"
#include "commands/copy_engine.h"
#include "commands/scope.h"
#include "commands/validate_path.h"
#include "core/bounded_text.h"
#include "core/letters.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/loading.h"

namespace {

const char* source_path(Program& program) { return path_text(program.pool, current_window_record(program).path); }

bool ask_on_source_drive(Program& program, PathText& destination) {
  return ask_destination_same_drive(program, destination, source_path(program));
}

void show_refusal(Program& program, const char* new_name) {
  BoundedText<kQuestionLine> refusal;
  append_text(refusal, new_name, " already exists ");
  show_message(program, refusal.bytes);
}

// The percentage of a large file whose move has to copy it (its directories
// lie on two host file systems of the drive), for the duration of one rename.
struct MoveProgressFor {
  MoveProgressFor(Program& program, const CopyProgress& progress) : dos(program.dos) {
    dos.rename_progress = [&program, progress, shown = -1](uint64_t copied, uint64_t) mutable {
      show_percentage(program, progress, copied, shown);
    };
  }
  ~MoveProgressFor() { dos.rename_progress = nullptr; }
  MoveProgressFor(const MoveProgressFor&) = delete;
  MoveProgressFor& operator=(const MoveProgressFor&) = delete;

  DosServices& dos;
};

// One file of the current window into `destination`, its name in the status
// line when `named`. A cut name would name another file: it reaches no DOS call
// and is refused as DOS refuses one.
bool move_entry(Program& program, const DirEntry& entry, const char* destination, bool named) {
  BoundedText<kQuestionLine> status;
  append_text(status, "Moving ", short_entry_name(entry).bytes);
  if (named) show_status(program, status.bytes);
  BoundedText<kFullName> old_name, new_name;
  bool fits = full_entry_name(source_path(program), entry, old_name);
  if (!full_entry_name(destination, entry, new_name) || !fits) {
    show_refusal(program, new_name.bytes);
    return false;
  }
  MoveProgressFor progress(program, CopyProgress{status.bytes, entry.size.value()});
  return move_file(program, old_name.bytes, new_name.bytes);
}

// Marked entries or all files, first to last, until the user declines to go on
// after a refused rename or an Esc.
void move_entries(Program& program, uint8_t scope, const char* destination) {
  PoolRef table = current_window_record(program).entries;
  int first = next_file_in_scope(program, scope, 0);
  for (int i = first; i != 0; i = next_file_in_scope(program, scope, i)) {
    if (i != first && !go_on_between_files(program)) return;
    if (!move_entry(program, entry_at(program.pool, table, i), destination, true) &&
        !ask_yes_no(program, "Continue with the next file? "))
      return;
  }
  drop_typed_keys(program);
}

}  // namespace

void move_command(Program& program) {
  uint8_t scope = choose_file_scope(program, "Cannot move a directory");
  if (scope == kCmdEnd) return;
  BoundedText<kQuestionLine> question;
  transfer_question(program, "Move ", scope, question);
  BoundedText<kPathBlock> destination;
  if (!choose_destination(program, question.bytes, destination, ask_on_source_drive)) return;
  char drive = source_path(program)[0];
  if (destination.bytes[1] == ':' && destination.bytes[0] != drive) {
    show_message(program, "Destination path must be on the same drive");
    return;
  }
  dos_select_drive(program.dos, drive_index(drive));  // and it stays selected
  if (scope == kCmdCurrentEntry) move_entry(program, *cursor_entry(program), destination.bytes, false);
  else move_entries(program, scope, destination.bytes);
  reload_other_window(program, destination.bytes);
  reread_window(program);
}

bool ask_destination_same_drive(Program& program, PathText& destination, const char* source_path) {
  int other = other_window(program.windows.current_window);
  for (;;) {
    TypedLine typed;
    if (!ask_line(program, "Destination path? ", typed)) return false;
    BoundedText<kPathBlock> completed;
    if (typed.bytes[0] == '\0' || typed.bytes[1] != ':') {
      const char drive[] = {source_path[0], source_path[1], '\0'};
      append_text(completed, drive);
    }
    append_text(completed, typed.bytes);  // a drive and a typed line always fit a path block
    if (validate_path(program, completed.bytes, destination, other)) return true;
  }
}

bool move_file(Program& program, const char* old_name, const char* new_name) {
  if (dos_rename(program.dos, old_name, new_name)) return true;
  show_refusal(program, new_name);
  return false;
}
