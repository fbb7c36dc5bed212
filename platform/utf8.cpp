/*
 * Converts between code points and UTF-8 bytes, keeping no state between calls. Decoding takes the
 * length from the lead byte, checks each later byte against that lead, and only then assembles the
 * value, which does no checking itself. The escaping function walks a string through that decoder
 * and copies or escapes each piece.
 */
#include "platform/utf8.h"

#include <cstdio>

int utf8_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0h and C1h are left out because they could only begin overlong forms of values below 80h.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool utf8_continues(uint8_t lead, int index, uint8_t byte) {
  uint8_t low = 0x80, high = 0xBF;
  // The second byte's narrower ranges exclude overlong forms (E0h, F0h),
  // surrogates (EDh) and values past U+10FFFF (F4h).
  if (index == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

char32_t utf8_value(const uint8_t* bytes, int length) {
  if (length == 1) return bytes[0];
  // The mask keeps the lead's payload bits: 1Fh, 0Fh or 07h for lengths 2, 3 and 4. E2 82 AC gives
  // 2h, 82h, then 20ACh.
  char32_t value = bytes[0] & (0x7F >> length);
  for (int k = 1; k < length; ++k) value = (value << 6) | (bytes[k] & 0x3F);
  return value;
}

void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

int utf8_character(const std::string& text, size_t at, char32_t& value) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data()) + at;
  int length = utf8_length(bytes[0]);
  // `at` may equal the size: the terminating NUL then gives length 1, which fails here. Testing
  // the length first keeps the loop below inside the text.
  if (length == 0 || at + static_cast<size_t>(length) > text.size()) return 0;
  for (int k = 1; k < length; ++k)
    if (!utf8_continues(bytes[0], k, bytes[k])) return 0;
  value = utf8_value(bytes, length);
  return length;
}

bool is_control_character(char32_t u) {
  return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x061C || u == 0x200E || u == 0x200F ||
         (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

std::string escaped_controls(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    char32_t value = 0;
    int length = utf8_character(text, at, value);
    if (length > 0 && !is_control_character(value)) {
      out.append(text, at, static_cast<size_t>(length));
      at += static_cast<size_t>(length);
      continue;
    }
    // A control character has all its bytes escaped, so U+0085 becomes \xC2\x85; a malformed byte
    // is escaped alone and decoding resumes at the next one.
    for (int k = 0; k < (length > 0 ? length : 1); ++k) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(text[at++]));
      out += hex;
    }
  }
  return out;
}
