#include "commands/validate_path.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/scan.h"

char typed_drive(const char* text) { return text[0] != '\0' && text[1] == ':' ? text[0] : 0; }

bool typed_drive_directory(Program& program, const char* text, PathText& directory) {
  // DOS numbers drives from the letter, and "@" would come out as 0, the default drive.
  char drive = typed_drive(text);
  if (drive != 0 && (drive < 'A' || drive > 'Z')) return false;
  return get_current_directory(program, directory, drive);
}

bool validate_path(Program& program, const char* typed, PathText& path, int window) {
  BoundedText<kFullName> asked;
  append_text(asked, typed);
  upper_case_letters(asked.bytes);
  char drive = typed_drive(asked.bytes);
  PathText saved;
  if (!typed_drive_directory(program, asked.bytes, saved)) {
    show_message(program, "Invalid drive");
    return false;
  }
  if (drive != 0 && asked.bytes[2] == '\0') {
    path = saved;
  } else {
    // A cut path would name another directory: it reaches no DOS call.
    if (asked.cut || !dos_change_directory(program.dos, asked.bytes)) {
      show_message(program, "Invalid path");
      return false;
    }
    // A path that cannot be read back is refused: the text would name another directory.
    bool resolved = get_current_directory(program, path, drive);
    drop_closing_backslash(saved.bytes);
    dos_change_directory(program.dos, saved.bytes);
    if (!resolved) {
      show_message(program, "Invalid path");
      return false;
    }
  }
  if (std::strcmp(path.bytes, path_text(program.pool, window_record(program, other_window(window)).path)) == 0) {
    show_message(program, "Conflicting path");
    return false;
  }
  return true;
}
