#include "platform/dos/names.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

// Code page letters with a capital in the code page: small, capital.
constexpr uint8_t kCapitals[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

uint8_t upper_char(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  for (const auto& pair : kCapitals)
    if (pair[0] == c) return pair[1];
  return c;
}

int code_page_char(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  return cp437_from_unicode(code_point);
}

bool allowed_char(uint8_t c) {
  if (c >= 0x80) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::string replace_disallowed(const std::string& text, size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    out.push_back(allowed_char(static_cast<uint8_t>(c)) ? c : '_');
  }
  return out;
}

bool fill_field(const std::string& text, char* field, int width) {
  int n = 0;
  for (char c : text) {
    if (c == '*') {
      while (n < width) field[n++] = '?';
      return true;
    }
    if (n == width) return false;
    if (c != '?' && !allowed_char(static_cast<uint8_t>(c))) return false;
    field[n++] = c;
  }
  while (n < width) field[n++] = ' ';
  return true;
}

}  // namespace

std::string fold_host_name(const std::string& host, bool& lossy) {
  std::string out;
  lossy = false;
  for (size_t i = 0; i < host.size();) {
    // Bytes that form no well-formed character (overlong forms, surrogates,
    // values past U+10FFFF among them) become "_" one by one.
    char32_t code_point = 0;
    int length = utf8_character(host, i, code_point);
    i += length > 0 ? static_cast<size_t>(length) : 1;
    int c = length == 0 ? -1 : code_page_char(static_cast<uint32_t>(code_point));
    if (c < 0 || c == 0) {
      lossy = true;
      out.push_back('_');
    } else {
      out.push_back(static_cast<char>(upper_char(static_cast<uint8_t>(c))));
    }
  }
  return out;
}

std::string host_spelling(const std::string& dos) {
  std::string out;
  for (char ch : dos) {
    uint8_t c = static_cast<uint8_t>(ch);
    append_utf8(out, c < 0x80 ? c : kCp437Unicode[c]);
  }
  return out;
}

std::vector<std::string> spellings_folding_to(uint8_t c) {
  std::vector<uint8_t> bytes{c};
  if (c >= 'A' && c <= 'Z') bytes.push_back(static_cast<uint8_t>(c + 32));
  for (const auto& pair : kCapitals)
    if (pair[1] == c) bytes.push_back(pair[0]);
  std::vector<std::string> spellings;
  for (uint8_t b : bytes) {
    std::string spelling = host_spelling(std::string(1, static_cast<char>(b)));
    bool lossy = false;
    if (fold_host_name(spelling, lossy) == std::string(1, static_cast<char>(c)) && !lossy) spellings.push_back(spelling);
  }
  return spellings;
}

std::string dos_upper(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(upper_char(static_cast<uint8_t>(c)));
  return out;
}

bool is_device_name(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  if (base == "CON" || base == "NUL" || base == "PRN" || base == "AUX" || base == "CLOCK$") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

bool is_valid_dos_name(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension)
    if (!allowed_char(static_cast<uint8_t>(c))) return false;
  return !is_device_name(name);
}

void alias_basis(const std::string& folded, std::string& base, std::string& extension) {
  std::string text;
  for (char c : folded)
    if (c != ' ') text.push_back(c);
  size_t first = text.find_first_not_of('.');
  text = first == std::string::npos ? "" : text.substr(first);
  size_t dot = text.rfind('.');
  std::string stem = dot == std::string::npos ? text : text.substr(0, dot);
  extension = dot == std::string::npos ? "" : replace_disallowed(text.substr(dot + 1), 3);
  std::string without_dots;
  for (char c : stem)
    if (c != '.') without_dots.push_back(c);
  base = replace_disallowed(without_dots, 8);
  if (base.empty()) base = '_';
}

std::string alias_with_tail(const std::string& base, const std::string& extension, int tail) {
  std::string suffix = '~' + std::to_string(tail);
  std::string name = base.substr(0, 8 - std::min<size_t>(8, suffix.size())) + suffix;
  return extension.empty() ? name : name + "." + extension;
}

bool make_pattern(const std::string& text, NamePattern& pattern) {
  pattern.wild = text.find_first_of("?*") != std::string::npos;
  if (text == "." || text == "..") {
    std::memset(pattern.field, ' ', sizeof pattern.field);
    std::memcpy(pattern.field, text.data(), text.size());
    return true;
  }
  size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string::npos) return false;
  return fill_field(base, pattern.field, 8) && fill_field(extension, pattern.field + 8, 3);
}

bool pattern_matches(const NamePattern& pattern, std::string_view name) {
  char field[11];
  std::memset(field, ' ', sizeof field);
  if (name == "." || name == "..") {
    std::memcpy(field, name.data(), name.size());
  } else {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::memcpy(field, base.data(), std::min<size_t>(8, base.size()));
    if (dot != std::string::npos) std::memcpy(field + 8, name.data() + dot + 1, std::min<size_t>(3, name.size() - dot - 1));
  }
  for (int i = 0; i < 11; ++i)
    if (pattern.field[i] != '?' && pattern.field[i] != field[i]) return false;
  return true;
}
