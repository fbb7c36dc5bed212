#include "commands/hex_line.h"

// Written a character at a time, as it is one of a long run of lines.
void format_hex_line(const uint8_t* bytes, HexLine& line) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* out = line.bytes;
  auto put = [&out](const char* text) {
    while (*text != '\0') *out++ = *text++;
  };
  put("  ");
  for (int i = 0; i < kHexBytes; ++i) {
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 15];
    put(i == 3 || i == 7 || i == 11 ? "  " : " ");
  }
  put("    *");
  for (int i = 0; i < kHexBytes; ++i) *out++ = bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
  put("*  ");
  *out = '\0';
}
