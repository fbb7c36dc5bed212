#include "commands/execute.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/first_screen.h"
#include "core/letters.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "screen/dialogue.h"
#include "windows/loading.h"
#include "windows/scan.h"

namespace {

constexpr int kFcb1 = 0x5C;  // offsets of the two FCBs in the prefix
constexpr int kFcb2 = 0x6C;

using PathVariable = BoundedText<80>;

// A COM or EXE file, or any other file the host would let this user run:
// host programs have no extension of their own.
bool may_execute(Program& program, const DirEntry& entry, const char* full_name) {
  if (std::strcmp(entry.extension, "COM") == 0 || std::strcmp(entry.extension, "EXE") == 0) return true;
  return dos_is_host_program(program.dos, full_name);
}

// The tail in the DOS format: count, a blank, the line as typed, carriage return.
void set_command_tail(Startup& startup, const TypedLine& line) {
  uint8_t* tail = startup.command_tail;
  // The count byte, the blank, a whole typed line and the carriage return.
  static_assert(2 + sizeof line.bytes <= sizeof startup.command_tail);
  size_t length = std::strlen(line.bytes);
  tail[1] = ' ';
  std::memcpy(tail + 2, line.bytes, length);
  tail[2 + length] = '\r';
  tail[0] = static_cast<uint8_t>(length + 1);
}

// The drive byte of FCB 1 from the letter before the first colon, unless the
// colon comes first: a:/s gives 1.
void set_fcb_drive(Startup& startup, const char* line) {
  const char* colon = std::strchr(line, ':');
  if (colon == nullptr || colon == line) return;
  startup.prefix[kFcb1] = drive_number(colon[-1]);
}

// PATH with the windows' directories, trailing backslashes kept. A directory is
// listed whole or not at all: the left one always fits, the right one when both do.
PathVariable path_variable(Program& program) {
  PathVariable left;
  append_text(left, "PATH=", path_text(program.pool, window_record(program, 1).path));
  const DirWindow& right = window_record(program, 2);
  if (right.entries == 0) return left;
  PathVariable both = left;
  return append_text(both, ";", path_text(program.pool, right.path)) ? both : left;
}

}  // namespace

void execute_program(Program& program) {
  DirEntry* entry = cursor_entry(program);
  if (entry == nullptr) return;
  // The full name always fits; the eight blanks that follow it on DOS are no
  // part of the name and are left out.
  BoundedText<kFullName> program_path;
  if (!full_entry_name(path_text(program.pool, current_window_record(program).path), *entry, program_path) ||
      !may_execute(program, *entry, program_path.bytes)) {
    show_message(program, "File to Execute Must be COM or EXE type");
    return;
  }
  BoundedText<160> prompt;
  append_text(prompt, "Enter command line information - ", entry->name, " ");
  TypedLine line;
  if (!ask_line(program, prompt.bytes, line)) return;
  // The line keeps the case it was typed in: host options and names are case-sensitive.
  set_command_tail(program.startup, line);
  prepare_child_screen(program);
  uint8_t environment[kChildEnvironment];
  build_child_environment(program.startup, path_variable(program).bytes, environment);
  set_fcb_drive(program.startup, line.bytes);
  run_child(program, program_path.bytes, environment, ChildEnd::wait_for_key);
}

void prepare_child_screen(Program& program) {
  blank_window(program, 0);
  move_cursor(program, 0, 0, 0);
  place_cursor(program, 0);
  set_bw_text_mode(program);
}

void run_child(Program& program, const char* program_path, const uint8_t* environment, ChildEnd end) {
  uint8_t remembered_drive = dos_current_drive(program.dos);
  enter_window_directory(program, program.windows.current_window);
  Startup& startup = program.startup;
  ExecBlock block{environment, startup.command_tail, startup.prefix + kFcb1, startup.prefix + kFcb2};
  dos_execute(program.dos, program_path, block);
  if (end == ChildEnd::wait_for_key) show_message(program, " ");
  // The window's drive keeps the window's directory as its current one.
  dos_select_drive(program.dos, remembered_drive);
  rebuild_after_child(program);
}

void rebuild_after_child(Program& program) {
  dos_set_transfer_area(program.dos, program.startup.transfer_area);
  set_text_mode(program);
  for (int w = 1; w <= 2; ++w) {
    DirWindow& window = window_record(program, w);
    if (window.entries != 0) read_window_again(program, window);
  }
  redraw_screen(program);
}

int environment_length(const Startup& startup) {
  const int room = sizeof startup.environment;
  int at = 0;
  while (at < room && startup.environment[at] != 0) {
    const void* end = std::memchr(startup.environment + at, 0, room - at);
    if (end == nullptr) break;  // cut off by the end of the copy
    at = static_cast<int>(static_cast<const uint8_t*>(end) - startup.environment) + 1;
  }
  return at;
}

void build_child_environment(const Startup& startup, const char* extra, uint8_t (&block)[kChildEnvironment]) {
  int length = environment_length(startup);
  std::memcpy(block, startup.environment, length);
  size_t extra_length = std::strlen(extra);
  if (extra_length > 0 && length + extra_length + 2 <= sizeof block) {
    std::memcpy(block + length, extra, extra_length + 1);
    length += static_cast<int>(extra_length) + 1;
  }
  block[length] = 0;
}
