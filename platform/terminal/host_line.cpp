#include "platform/terminal/host_line.h"

#include <time.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/utf8.h"

namespace {

// One character of the path as the line shows it, and its columns.
struct Shown {
  std::string text;
  int width = 0;
};

Shown escaped(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return Shown{text, 4};
}

std::vector<Shown> shown_path(const std::string& path, bool unicode) {
  std::vector<Shown> shown;
  for (size_t at = 0; at < path.size();) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(path.data()) + at;
    char32_t u = 0;
    size_t length = static_cast<size_t>(utf8_character(path, at, u));
    bool control = is_control_character(u);
    int width = control || (length > 1 && !unicode) ? -1 : length == 1 ? 1 : wcwidth(static_cast<wchar_t>(u));
    if (length == 0) length = 1;
    if (width < 0) {
      for (size_t k = 0; k < length; ++k) shown.push_back(escaped(bytes[k]));
    } else {
      shown.push_back(Shown{path.substr(at, length), width});
    }
    at += length;
  }
  return shown;
}

// 48213 as "48,213".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string facts(const HostEntry& entry) {
  std::string size = entry.directory ? "directory" : grouped(entry.size) + (entry.size == 1 ? " byte" : " bytes");
  time_t when = static_cast<time_t>(entry.modified);
  struct tm local;
  char stamp[32] = "";
  if (localtime_r(&when, &local) != nullptr) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return "  " + size + "  " + stamp;
}

}  // namespace

std::string host_line_text(const HostEntry& entry, int columns, bool unicode) {
  std::vector<Shown> path = shown_path(entry.path, unicode);
  std::string tail = facts(entry);
  int room = columns - static_cast<int>(tail.size());
  int width = 0;
  for (const Shown& c : path) width += c.width;
  size_t first = 0;
  std::string line;
  if (width > room) {
    // Cut at the left: as much of the path's end as fits behind "...".
    line = "...";
    width += 3;
    while (first < path.size() && width > room) width -= path[first++].width;
  }
  for (size_t i = first; i < path.size(); ++i) line += path[i].text;
  return line + tail;
}
