/*
 * Turns the text of one --drive option into a DriveMount, or into an error message for the user.
 * parse_drive_option takes the letter and the directory, then cuts the rest at commas and hands
 * each setting to parse_setting, which checks it and stores it in the mount. The first error stops
 * the parsing and leaves the mount partly filled, so it counts only when the result is true.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/byte_figure.h"
#include "platform/dos.h"
#include "platform/dos/names.h"

namespace {

bool parse_setting(const std::string& item, DriveMount& mount, std::string& error) {
  size_t equals = item.find('=');
  std::string key = item.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
  // The whole item is compared, so "readonly=1" falls through to the unknown settings.
  if (item == "readonly") {
    mount.readonly = true;
  } else if (key == "label" && equals != std::string::npos) {
    // Typed in UTF-8, kept in the code page, made upper case as host names are.
    bool lossy = false;
    std::string label = fold_host_name(value, lossy);
    if (lossy) {
      error = "--drive label holds a character that the PC code page lacks: " + value;
      return false;
    }
    // Counted after the conversion to the code page, where an accented letter takes one byte
    // instead of two.
    if (label.size() > 11) {
      error = "--drive label takes at most 11 characters";
      return false;
    }
    for (char c : label) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::string("*?/\\|.,;:+=<>[]\"").find(c) != std::string::npos) {
        error = "--drive label holds a character a volume label cannot have";
        return false;
      }
    }
    mount.label = label;
  } else if (key == "cluster" && equals != std::string::npos) {
    uint64_t bytes = 0;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 3000 & 2999
    // is 2992. The lower bound also keeps out 0, which would pass that test.
    if (!parse_byte_figure(value, UINT64_MAX, bytes) || bytes < 512 || bytes > 32768 || (bytes & (bytes - 1)) != 0) {
      error = "--drive cluster takes a power of two from 512 to 32768 bytes";
      return false;
    }
    mount.cluster = static_cast<uint32_t>(bytes);
  } else if (key == "free" && equals != std::string::npos) {
    if (!parse_byte_figure(value, UINT64_MAX, mount.free_bytes)) {
      error = "--drive free takes a number of bytes (with K or M)";
      return false;
    }
    // dos_disk_free goes by this flag, not by the figure, when it replaces the host's free space.
    mount.fixed_free = true;
  } else {
    error = "--drive does not know the setting " + item;
    return false;
  }
  return true;
}

}  // namespace

bool parse_drive_option(const std::string& text, DriveMount& mount, std::string& error) {
  mount = DriveMount{};
  if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    error = "--drive takes L=DIR[,label=NAME][,cluster=BYTES][,free=BYTES][,readonly]";
    return false;
  }
  mount.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // The directory ends at the first comma that no backslash escapes: "\," is
  // a comma of the directory's name.
  std::string rest = text.substr(2);
  size_t comma = 0;
  // For "/a\,b,readonly" the directory becomes "/a,b" and the loop stops at index 5. A backslash
  // before another character stays in the name.
  for (; comma < rest.size() && rest[comma] != ','; ++comma) {
    if (rest[comma] == '\\' && comma + 1 < rest.size() && rest[comma + 1] == ',') ++comma;
    mount.host_dir += rest[comma];
  }
  if (comma == rest.size()) comma = std::string::npos;
  if (mount.host_dir.empty()) {
    error = "--drive needs a directory after " + text.substr(0, 2);
    return false;
  }
  std::vector<std::string> given;
  while (comma != std::string::npos) {
    size_t next = rest.find(',', comma + 1);
    // For the last setting next is npos, and substr cuts the oversized count at the end of the
    // text.
    std::string item = rest.substr(comma + 1, next - comma - 1);
    // Each setting once: which of two would count is nothing the user should have to guess.
    std::string key = item.substr(0, item.find('='));
    if (std::find(given.begin(), given.end(), key) != given.end()) {
      error = "--drive setting " + key + " is given twice";
      return false;
    }
    given.push_back(key);
    if (!parse_setting(item, mount, error)) return false;
    comma = next;
  }
  return true;
}
