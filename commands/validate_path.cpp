#include "commands/validate_path.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/scan.h"

void upper_case_letters(char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

char typed_drive(const char* text) { return text[0] != '\0' && text[1] == ':' ? text[0] : 0; }

bool typed_drive_directory(Program& program, const char* text, char* directory) {
  // DOS numbers drives from the letter, and "@" would come out as 0, the default drive.
  char drive = typed_drive(text);
  if (drive != 0 && (drive < 'A' || drive > 'Z')) return false;
  return get_current_directory(program, directory, drive);
}

bool validate_path(Program& program, char* buffer, int window) {
  upper_case_letters(buffer);
  char drive = typed_drive(buffer);
  char saved[kPathBlock];
  if (!typed_drive_directory(program, buffer, saved)) {
    show_message(program, "Invalid drive");
    return false;
  }
  if (drive != 0 && buffer[2] == '\0') {
    copy_text(buffer, kPathBlock, saved);  // the same size: it always fits
  } else {
    if (!dos_change_directory(program.dos, buffer)) {
      show_message(program, "Invalid path");
      return false;
    }
    // A path that cannot be read back is refused: the buffer would name another directory.
    bool resolved = get_current_directory(program, buffer, drive);
    drop_closing_backslash(saved);
    dos_change_directory(program.dos, saved);
    if (!resolved) {
      show_message(program, "Invalid path");
      return false;
    }
  }
  if (std::strcmp(buffer, path_text(program.pool, window_record(program, 3 - window).path)) == 0) {
    show_message(program, "Conflicting path");
    return false;
  }
  return true;
}
