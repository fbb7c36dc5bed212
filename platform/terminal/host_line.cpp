#include "platform/terminal/host_line.h"

#include <cwchar>
#include <vector>

#include "platform/shown_text.h"

namespace {

// A terminal in a UTF-8 locale shows a character in its columns.
bool shown_as_unicode(char32_t u, const std::string& bytes, Shown& shown) {
  int width = bytes.size() == 1 ? 1 : wcwidth(static_cast<wchar_t>(u));
  if (width < 0) return false;
  shown = Shown{bytes, width};
  return true;
}

// Elsewhere only ASCII shows as itself.
bool shown_as_ascii(char32_t, const std::string& bytes, Shown& shown) {
  if (bytes.size() != 1) return false;
  shown = Shown{bytes, 1};
  return true;
}

std::string facts(const HostEntry& entry) {
  std::string size =
      entry.directory ? "directory" : digits_grouped(entry.size) + (entry.size == 1 ? " byte" : " bytes");
  return "  " + size + "  " + local_time_text(entry.modified);
}

}  // namespace

std::string host_line_text(const HostEntry& entry, int columns, bool unicode) {
  std::string tail = facts(entry);
  return cut_at_left(shown_characters(entry.path, unicode ? shown_as_unicode : shown_as_ascii), columns - static_cast<int>(tail.size())) + tail;
}
