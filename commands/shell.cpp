#include "commands/shell.h"

#include <cstring>

#include "commands/execute.h"
#include "core/program.h"
#include "screen/dialogue.h"

namespace {

using InterpreterPath = BoundedText<80>;

// The value of the first string whose first six characters are COMSPE, from
// its ninth character on (after COMSPEC=). False when no string is one, or
// its value does not fit the interpreter's path, since a cut path names
// another program.
bool find_comspec(const Startup& startup, InterpreterPath& interpreter) {
  const char* strings = reinterpret_cast<const char*>(startup.environment);
  const int end = environment_length(startup);
  for (int at = 0; at < end; at += static_cast<int>(std::strlen(strings + at)) + 1) {
    const char* variable = strings + at;
    if (std::strncmp(variable, "COMSPE", 6) != 0) continue;
    return append_text(interpreter, std::strlen(variable) >= 8 ? variable + 8 : "");
  }
  return false;
}

}  // namespace

void start_shell(Program& program) {
  prepare_child_screen(program);
  InterpreterPath interpreter;
  if (!find_comspec(program.startup, interpreter)) {
    show_message(program, "Unable to find 'COMSPEC' in environment");
    rebuild_after_child(program);
  } else {
    program.startup.command_tail[0] = 0;
    program.startup.command_tail[1] = '\r';
    uint8_t environment[kChildEnvironment];
    build_child_environment(program.startup, "", environment);
    run_child(program, interpreter.bytes, environment, ChildEnd::rebuild_at_once);
  }
}
