/*
 * Turns names, counts and times into display text; shown_characters splits a name into units with
 * column widths, which cut_at_left joins, dropping whole units from the front.
 */
#include "platform/shown_text.h"

#include <time.h>

#include <cstdio>

#include "platform/utf8.h"

namespace {

Shown escaped_byte(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return Shown{text, 4};
}

}  // namespace

std::vector<Shown> shown_characters(const std::string& text, ShowCharacter show) {
  std::vector<Shown> shown;
  for (size_t at = 0; at < text.size();) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data()) + at;
    char32_t u = 0;
    size_t length = static_cast<size_t>(utf8_character(text, at, u));
    Shown one;
    if (length > 0 && !is_control_character(u) && show(u, text.substr(at, length), one)) {
      shown.push_back(one);
    } else {
      // No well-formed character starts here: escape one byte and retry at the next, so the loop
      // still advances.
      if (length == 0) length = 1;
      for (size_t k = 0; k < length; ++k) shown.push_back(escaped_byte(bytes[k]));
    }
    at += length;
  }
  return shown;
}

std::string cut_at_left(const std::vector<Shown>& units, int room) {
  int width = 0;
  for (const Shown& c : units) width += c.width;
  size_t first = 0;
  std::string line;
  if (width > room) {
    line = "...";
    // The dots use up room too: twelve one-column units in room 10 make 15, so five go and seven
    // follow the dots.
    width += 3;
    while (first < units.size() && width > room) width -= units[first++].width;
  }
  for (size_t i = first; i < units.size(); ++i) line += units[i].text;
  return line;
}

std::string digits_grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 48213 the comma comes at i = 2, with three digits left; i > 0 prevents a leading one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string local_time_text(int64_t seconds) {
  time_t when = static_cast<time_t>(seconds);
  struct tm local;
  // Stays empty if localtime_r fails.
  char stamp[32] = "";
  if (localtime_r(&when, &local) != nullptr) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}
