#include "core/startup.h"

#include <cstring>

#include "core/program.h"
#include "screen/dialogue.h"

namespace {

constexpr uint8_t kFirstMenuRow[] = {kCmdClearMarks, kCmdCopy, kCmdDelete, kCmdBackup};
constexpr uint8_t kFullSecondRow[] = {kCmdMove, kCmdRename, kCmdExecute, kCmdShell, kCmdView, kCmdQuit};
constexpr uint8_t kShortSecondRow[] = {kCmdMove, kCmdRename, kCmdView, kCmdQuit};

void choose_main_menu(Startup& startup) {
  uint8_t* out = startup.main_menu;
  for (uint8_t id : kFirstMenuRow) *out++ = id;
  if (startup.free_paragraphs > kChildMemoryParagraphs)
    for (uint8_t id : kFullSecondRow) *out++ = id;
  else
    for (uint8_t id : kShortSecondRow) *out++ = id;
  *out = kCmdEnd;
}

void copy_start_data(Program& program) {
  Startup& startup = program.startup;
  const uint8_t* prefix = dos_program_prefix(program.dos);
  std::memcpy(startup.prefix, prefix, sizeof startup.prefix);
  std::memcpy(startup.command_tail, prefix + 0x80, sizeof startup.command_tail);
  const std::vector<uint8_t>& environment = dos_environment(program.dos);
  size_t n = std::min(environment.size(), sizeof startup.environment);
  std::memcpy(startup.environment, environment.data(), n);
}

}  // namespace

bool start_up(Program& program, const MemoryOptions& memory) {
  // The data area starts at the paragraph the loader chose; what lies between it
  // and the top of memory is what DOS left the program.
  int64_t paragraphs = int64_t{dos_memory_top(program.dos)} - dos_data_paragraph(program.dos);
  uint32_t area = kDataAreaMax;
  if (paragraphs >= kDataAreaMax / 16) {
    if (!dos_resize_memory(program.dos, dos_data_paragraph(program.dos) + kDataAreaMax / 16)) return false;
  } else {
    area = program.dos.memory_bytes;  // below 64 KB the data area is all that DOS left, to the byte
  }

  copy_start_data(program);
  // Counted without a 16-bit wrap: machines with the most memory keep Execute and Shell.
  program.startup.free_paragraphs = static_cast<int32_t>(paragraphs - kDataAreaMax / 16);
  choose_main_menu(program.startup);

  int64_t pool_size = static_cast<int64_t>(area) - kStackReserve - kStaticData;
  if (memory.pool_bytes) {
    pool_size = *memory.pool_bytes;
    area = kStaticData + *memory.pool_bytes + kStackReserve;
  }
  if (pool_size < kPoolMinimum) {
    report_message(program, "Sorry, not enough memory to run.");
    report_message(program, "This program requires, after loaded, 14k of free memory");
    return false;
  }
  uint32_t limit = memory.pool_bytes ? 0 : memory.grow_to;
  pool_init(program.pool, area, kStaticData, static_cast<uint32_t>(pool_size), limit);
  program.startup.memory_given = memory.memory_given;
  dos_set_transfer_area(program.dos, program.startup.transfer_area);
  return true;
}
