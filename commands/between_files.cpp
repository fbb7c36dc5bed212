/*
 * Both functions drain the waiting keys through one loop and differ in whether Esc matters.
 */
#include "commands/between_files.h"

#include "core/keyboard.h"
#include "core/program.h"
#include "screen/dialogue.h"

namespace {

// True when Esc was among the keys read.
bool read_typed_keys(Program& program) {
  bool escape = false;
  // Esc does not end the loop, so a key typed after it cannot answer the question.
  while (dos_key_waiting(program.dos))
    if (read_key(program) == kKeyEsc) escape = true;
  return escape;
}

}  // namespace

bool go_on_between_files(Program& program) {
  return !read_typed_keys(program) || ask_yes_no(program, "Continue with the next file? ");
}

void drop_typed_keys(Program& program) { read_typed_keys(program); }
