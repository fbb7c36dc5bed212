#include "commands/make_directory.h"

#include "commands/validate_path.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/current_window.h"
#include "windows/loading.h"

void make_directory(Program& program) {
  TypedLine typed;
  if (!ask_line(program, "Enter path - ", typed)) return;
  upper_case_letters(typed.bytes);
  PathText drive_test;
  if (!typed_drive_directory(program, typed.bytes, drive_test)) {
    show_message(program, "Invalid Drive ");
    return;
  }
  if (!dos_make_directory(program.dos, typed.bytes)) {
    show_message(program, "Directory already exists");
    return;
  }
  // The new directory may belong in either listing, so both are read again.
  for (int w = 1; w <= 2; ++w) {
    DirWindow& window = window_record(program, w);
    if (window.content != kListing || window.entries == 0) continue;
    CurrentWindowFor reading(program.windows, w);
    reread_window(program);
  }
}
