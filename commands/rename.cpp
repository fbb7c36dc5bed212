#include "commands/rename.h"

#include <cstring>

#include "commands/validate_path.h"
#include "core/letters.h"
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

// A name that carries its drive letter makes that drive the default one; any
// other name is resolved on the default drive, as DOS resolves it. A refused
// rename puts the default drive back, so that a later relative name still
// means the window's directory.
bool rename_on_its_drive(Program& program, const char* old_name, const char* new_name) {
  uint8_t before = dos_current_drive(program.dos);
  char drive = typed_drive(new_name);
  if (drive >= 'A' && drive <= 'Z') dos_select_drive(program.dos, drive_index(drive));
  if (dos_rename(program.dos, old_name, new_name)) return true;
  dos_select_drive(program.dos, before);
  return false;
}

}  // namespace

void rename_entry(Program& program) {
  const DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return;
  const char* directory = path_text(program.pool, current_window_record(program).path);

  BoundedText<kFullName> old_name;
  full_entry_name(directory, *entry, old_name);
  BoundedText<160> prompt;
  append_text(prompt, "Enter new name for ", old_name.bytes, " - ");

  TypedLine typed;
  if (!ask_line(program, prompt.bytes, typed)) return;
  BoundedText<kPathBlock + sizeof typed.bytes> new_name;
  if (!names_own_place(typed.bytes)) append_text(new_name, directory);
  append_text(new_name, typed.bytes);

  BoundedText<sizeof new_name.bytes + 16> status;
  append_text(status, "Renaming - ", new_name.bytes);
  show_status(program, status.bytes);
  upper_case_letters(new_name.bytes);
  // A cut name would name another file: it reaches no DOS call and is refused as DOS refuses a bad one.
  if (old_name.cut || new_name.cut || !rename_on_its_drive(program, old_name.bytes, new_name.bytes)) {
    show_message(program, "File already exists or invalid path");
    return;
  }
  reread_window(program);
}
