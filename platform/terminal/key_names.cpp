#include "platform/terminal/key_names.h"

#include <cstdio>

#include "platform/terminal/key_decoder.h"

namespace {

struct NamedScan {
  uint8_t scan;
  const char* name;
};

constexpr NamedScan kScanNames[] = {
    {scan::kShiftTab, "Shift-Tab"}, {scan::kF11, "F11"},         {scan::kF12, "F12"},
    {scan::kHome, "Home"},          {scan::kUp, "Up"},           {scan::kPgUp, "PgUp"},
    {scan::kLeft, "Left"},          {scan::kRight, "Right"},     {scan::kEnd, "End"},
    {scan::kDown, "Down"},          {scan::kPgDn, "PgDn"},       {scan::kInsert, "Insert"},
    {scan::kDelete, "Delete"},      {scan::kCtrlEnd, "Ctrl-End"}, {scan::kCtrlHome, "Ctrl-Home"},
    {scan::kCtrlAt, "Ctrl-@"},
};

std::string extended_name(uint8_t code) {
  if (code >= scan::kF1 && code < scan::kF1 + 10) return 'F' + std::to_string(code - scan::kF1 + 1);
  if (code >= scan::kShiftF1 && code < scan::kShiftF1 + 10) return "Shift-F" + std::to_string(code - scan::kShiftF1 + 1);
  for (const NamedScan& named : kScanNames)
    if (named.scan == code) return named.name;
  for (char ch : std::string("QWERTYUIOPASDFGHJKLZXCVBNM1234567890")) {
    KeyPress alt;
    if (decode_alt_key(static_cast<unsigned char>(ch), alt) && alt.scan == code) return std::string("Alt-") + ch;
  }
  return "extended key";
}

}  // namespace

std::string key_name(int key_code) {
  KeyPress key = key_press_of(key_code);
  if (key.ch == 0) return extended_name(key.scan);
  switch (key_code) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
  }
  if (key_code >= 1 && key_code <= 26) return std::string("Ctrl-") + static_cast<char>('A' + key_code - 1);
  if (key_code < 32) {
    char text[24];
    std::snprintf(text, sizeof text, "character %02Xh", key_code);
    return text;
  }
  return std::string(1, static_cast<char>(key_code));
}

std::string input_name(const std::u32string& bytes) {
  std::string name;
  for (char32_t c : bytes) {
    if (!name.empty()) name += ' ';
    char text[16];
    if (c == 27) std::snprintf(text, sizeof text, "ESC");
    else if (c == ' ') std::snprintf(text, sizeof text, "SP");
    else if (c > 0x20 && c < 0x7F) std::snprintf(text, sizeof text, "%c", static_cast<char>(c));
    else std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(c & 0xFF));
    name += text;
  }
  return name;
}
