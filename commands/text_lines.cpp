#include "commands/text_lines.h"

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

bool ends_line(uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

void put_in_line(TextLine& line, char ch) {
  line.text.bytes[line.length++] = ch;
  line.text.bytes[line.length] = '\0';
}

// Adds one byte, its high bit already dropped: a tab as three blanks, a
// control character as one blank.
void add_to_line(TextLine& line, uint8_t byte) {
  if (byte == kTab) {
    for (int i = 0; i < 3; ++i) put_in_line(line, ' ');
  } else {
    put_in_line(line, static_cast<char>(byte < 0x1F ? ' ' : byte));
  }
}

}  // namespace

TextStep take_text_bytes(TextLines& lines, const uint8_t* block, uint16_t count, uint16_t& at) {
  if (lines.line_ended) lines.line = TextLine{};
  lines.line_ended = false;
  while (at < count) {
    uint8_t raw = block[at++];
    if (lines.may_pair) {
      lines.may_pair = false;
      if (ends_line(raw)) continue;  // the pair is tested without the mask
    }
    uint8_t byte = raw & 0x7F;
    if (ends_line(byte)) {
      lines.may_pair = true;
      lines.line_ended = true;
      return TextStep::line_ended;
    }
    add_to_line(lines.line, byte);
    if (lines.line.length >= kLongLine) return TextStep::too_long;
  }
  return TextStep::block_used;
}
