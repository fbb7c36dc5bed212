#include "commands/rename.h"

#include <cstring>

#include "commands/validate_path.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/loading.h"

namespace {

// A typed name is taken as it stands when it starts at a root, names a drive or
// starts with a two-character step such as "..\"; any other name is meant in the
// window's directory.
bool names_own_place(const char* typed) {
  size_t length = std::strlen(typed);
  return typed[0] == '\\' || (length >= 2 && typed[1] == ':') || (length >= 3 && typed[2] == '\\');
}

}  // namespace

void rename_entry(Program& program) {
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return;
  const char* directory = path_text(program, current_window_record(program).path);

  char old_name[kPathBlock + 16];
  std::strcpy(old_name, directory);
  std::strcat(old_name, entry->name);
  std::strcat(old_name, ".");
  std::strcat(old_name, entry->extension);
  char prompt[160];
  std::strcpy(prompt, "Enter new name for ");
  std::strcat(prompt, old_name);
  std::strcat(prompt, " - ");

  char typed[80];
  if (!ask_line(program, prompt, typed)) return;
  char new_name[kPathBlock + 80] = "";
  if (!names_own_place(typed)) std::strcpy(new_name, directory);
  std::strcat(new_name, typed);

  char status[sizeof new_name + 16];
  std::strcpy(status, "Renaming - ");
  std::strcat(status, new_name);
  show_status(program, status);
  upper_case_letters(new_name);
  // A name that carries its drive letter makes that drive the default one;
  // any other name is resolved on the default drive, as DOS resolves it.
  char drive = typed_drive(new_name);
  if (drive >= 'A' && drive <= 'Z') dos_select_drive(program.dos, static_cast<uint8_t>(drive - 'A'));
  if (!dos_rename(program.dos, old_name, new_name)) {
    show_message(program, "File already exists or invalid path");
    return;
  }
  reread_window(program);
}
