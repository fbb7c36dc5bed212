#include "platform/byte_figure.h"

#include <charconv>

bool parse_byte_figure(const std::string& text, uint64_t limit, uint64_t& value) {
  uint64_t scale = 1;
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) scale = 1024;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) scale = 1024 * 1024;
  if (scale != 1) digits.pop_back();
  uint64_t count = 0;
  const char* end = digits.data() + digits.size();
  auto [rest, failure] = std::from_chars(digits.data(), end, count);
  if (digits.empty() || failure != std::errc() || rest != end || count > limit / scale) return false;
  value = count * scale;
  return true;
}
