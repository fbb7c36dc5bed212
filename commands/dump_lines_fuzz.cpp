// Fuzzes the line builders of the two dumps. The input's first byte says how
// many of the bytes after it (up to 7) are block lengths (0 for 512), used in
// turn; the rest is the file. The text dump's lines must be the same however
// the file is cut into blocks (512 bytes as the dump reads, the lengths given,
// a byte at a time), also where it gives up on a long line, and the same as
// the rules give; every line must be printable and shorter than the limit. Every hex line must be 77 characters
// whose hex and character columns give back its 16 bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/hex_line.h"
#include "commands/text_lines.h"

namespace {

constexpr size_t kDumpBlock = 512;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// What the text dump shows: its lines, the last one without its line end too,
// and where it gave up on a long line (the bytes taken by then), if it did.
struct TextDumpLines {
  std::vector<std::string> lines;
  size_t too_long_at = SIZE_MAX;
  bool operator==(const TextDumpLines&) const = default;
};

// Each block in a buffer of its own length, so that a read past it is seen.
TextDumpLines text_lines_of(const std::vector<uint8_t>& file, const std::vector<size_t>& lengths) {
  TextDumpLines shown;
  TextLines lines;
  size_t start = 0;
  for (size_t k = 0; start < file.size(); ++k) {
    size_t count = std::min(lengths[k % lengths.size()], file.size() - start);
    std::unique_ptr<uint8_t[]> block(new uint8_t[count]);
    std::memcpy(block.get(), file.data() + start, count);
    for (uint16_t at = 0;;) {
      TextStep step = take_text_bytes(lines, block.get(), static_cast<uint16_t>(count), at);
      if (step == TextStep::block_used) break;
      if (step == TextStep::too_long) {
        shown.too_long_at = start + at;
        return shown;
      }
      shown.lines.push_back(lines.line.text.bytes);
    }
    start += count;
  }
  if (lines.line.length > 0) shown.lines.push_back(lines.line.text.bytes);
  return shown;
}

// The text dump's lines of the whole file at once, from the rules as the
// user reads them: a CR or LF (high bit dropped) ends a line, and one more
// right after it (high bit kept) ends nothing; a tab is three blanks, a
// control character one.
TextDumpLines text_lines_by_rules(const std::vector<uint8_t>& file) {
  TextDumpLines shown;
  std::string line;
  for (size_t i = 0; i < file.size(); ++i) {
    uint8_t byte = file[i] & 0x7F;
    if (byte == '\r' || byte == '\n') {
      shown.lines.push_back(line);
      line.clear();
      if (i + 1 < file.size() && (file[i + 1] == '\r' || file[i + 1] == '\n')) ++i;
      continue;
    }
    line += byte == '\t' ? std::string(3, ' ') : std::string(1, static_cast<char>(byte < 0x1F ? ' ' : byte));
    if (line.size() >= static_cast<size_t>(kLongLine)) {
      shown.too_long_at = i + 1;
      return shown;
    }
  }
  if (!line.empty()) shown.lines.push_back(line);
  return shown;
}

void check_text_lines(const TextDumpLines& shown) {
  for (const std::string& line : shown.lines) {
    if (line.size() >= static_cast<size_t>(kLongLine)) fail("a text line past the limit", line);
    for (char ch : line)
      if (static_cast<uint8_t>(ch) < 0x1F || static_cast<uint8_t>(ch) > 0x7F) fail("an unprintable text character", line);
  }
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The line's layout counted out: two blanks, then each byte's digits three
// columns on from the last, one more after every fourth byte.
void check_hex_line(const uint8_t* bytes, const HexLine& line) {
  std::string text = line.bytes;
  if (text.size() != 77 || text.compare(0, 2, "  ") != 0 || text.compare(53, 5, "    *") != 0 ||
      text.compare(74, 3, "*  ") != 0)
    fail("a hex line out of shape", text);
  for (int i = 0; i < kHexBytes; ++i) {
    size_t at = 2 + 3 * i + i / 4;
    int high = hex_value(text[at]), low = hex_value(text[at + 1]);
    if (high < 0 || low < 0 || high * 16 + low != bytes[i] || text[at + 2] != ' ') fail("a hex column not its bytes", text);
    char shown = text[58 + i];
    if (bytes[i] >= 0x20 && bytes[i] <= 0x7E ? shown != static_cast<char>(bytes[i]) : shown != '.')
      fail("a character column not its bytes", text);
  }
}

// The file as the hex dump reads it: blocks of 512 whose tails stay zero.
void check_hex_lines(const std::vector<uint8_t>& file) {
  for (size_t start = 0; start < file.size(); start += kHexBytes) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[kHexBytes]());
    size_t block_end = std::min(file.size(), (start / kDumpBlock + 1) * kDumpBlock);
    std::memcpy(bytes.get(), file.data() + start, std::min<size_t>(kHexBytes, block_end - start));
    HexLine line;
    format_hex_line(bytes.get(), line);
    check_hex_line(bytes.get(), line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t given = std::min<size_t>(data[0] % 8, size - 1);
  std::vector<size_t> lengths;
  for (size_t i = 1; i <= given; ++i) lengths.push_back(data[i] == 0 ? kDumpBlock : data[i]);
  if (lengths.empty()) lengths.push_back(1);
  std::vector<uint8_t> file(data + 1 + given, data + size);

  TextDumpLines as_read = text_lines_of(file, {kDumpBlock});
  check_text_lines(as_read);
  if (as_read != text_lines_by_rules(file)) fail("lines other than the rules give", "");
  if (text_lines_of(file, lengths) != as_read) fail("other lines from other blocks", std::to_string(lengths[0]));
  if (text_lines_of(file, {1}) != as_read) fail("other lines from a byte at a time", "");
  check_hex_lines(file);
  return 0;
}
