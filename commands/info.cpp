#include "commands/info.h"

#include <cstring>
#include <string>

#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/cursor_focus.h"

namespace {

constexpr int kInfoColumns = 79;  // the message rows' visible columns, from column 1

// The host call that failed during the command before Info's key, as the user
// is told it: the host call, the host's reason and the DOS name; "" when none did.
std::string failure_before(Program& program) {
  const HostFailure& failure = dos_last_host_failure(program.dos);
  const CommandKeys& keys = program.command_keys;
  if (!failure.happened || failure.keys_read < keys.previous || failure.keys_read >= keys.current) return "";
  std::string text = failure.host_call + ": " + std::strerror(failure.error);
  if (!failure.dos_name.empty()) text += " - " + failure.dos_name;
  return text;
}

}  // namespace

void note_command_start(Program& program) {
  program.command_keys.previous = program.command_keys.current;
  program.command_keys.current = dos_keys_read(program.dos);
}

void show_entry_info(Program& program) {
  std::string name;
  if (cursor_entry(program) == nullptr || !cursor_focus_name(program, name)) return;
  EntryFacts facts;
  if (!dos_host_facts(program.dos, name.c_str(), kInfoColumns, facts)) {
    show_message(program, (name + " not on disk").c_str());
    return;
  }
  std::string failure = failure_before(program);
  show_message_with_line(program, facts.name.c_str(), failure.empty() ? facts.details.c_str() : failure.c_str());
}
