#include "commands/info.h"

#include <string>

#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/cursor_focus.h"

namespace {

constexpr int kInfoColumns = 79;  // the message rows' visible columns, from column 1

}  // namespace

void show_entry_info(Program& program) {
  std::string name;
  if (cursor_entry(program) == nullptr || !cursor_focus_name(program, name)) return;
  EntryFacts facts;
  if (!dos_host_facts(program.dos, name.c_str(), kInfoColumns, facts)) {
    show_message(program, (name + " not on disk").c_str());
    return;
  }
  show_message_with_line(program, facts.name.c_str(), facts.details.c_str());
}
