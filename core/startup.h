#pragma once
#include <cstdint>
#include <optional>

struct Program;

constexpr uint32_t kDataAreaMax = 65536;
constexpr uint32_t kStaticData = 7720;
constexpr uint32_t kStackReserve = 2048;
constexpr int32_t kPoolMinimum = 12000;
constexpr int32_t kChildMemoryParagraphs = 2048;  ///< Execute and Shell need more than this above the data area

/// A pool size in place of what the data area leaves (none: the data area decides).
struct MemoryOptions {
  std::optional<uint32_t> pool_bytes;
  uint32_t grow_to = 0;       ///< not 0: the pool starts as the data area decides and grows on demand up to this many bytes
  bool memory_given = false;  ///< the DOS memory was given on the host command line (the hint after a shortage names it)
};

/// What start-up copies and decides for the whole run.
struct Startup {
  uint8_t command_tail[128] = {};
  uint8_t prefix[256] = {};
  uint8_t environment[1024] = {};
  uint8_t transfer_area[128] = {};
  int32_t free_paragraphs = 0;
  uint8_t main_menu[11] = {};
  bool memory_given = false;  ///< as MemoryOptions says
};

/// The start-up: copies, menu, budget check, pool and transfer area. False when
/// the program ends here (too little memory, said on the console).
bool start_up(Program& program, const MemoryOptions& memory);
