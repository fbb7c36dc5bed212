// --keys: a diagnostic screen that names each key as the program receives it.
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_names.h"
#include "platform/terminal/terminal_console.h"

namespace {

constexpr int kFirstLine = 2;
constexpr int kLastLine = kScreenRows - 1;
constexpr const char* kTitle = " Key probe: each key shows its KeyCode and name. Press Q twice to end.";

void write_text(Video& video, int row, int column, const std::string& text, uint8_t attr) {
  for (unsigned char ch : text) {
    if (column >= kScreenColumns) break;
    bios_set_cursor(video, row, column++);
    bios_write_char(video, ch, attr);
  }
}

bool is_q(int key_code) { return key_code == 'Q' || key_code == 'q'; }

}  // namespace

int run_key_probe(Console& console, Video& video) {
  if (!console.open_screen()) return kExitUsage;
  bios_set_mode(video, 0x03);
  std::string title = kTitle;
  title.resize(kScreenColumns, ' ');
  write_text(video, 0, 0, title, 0x70);
  int line = kFirstLine;
  bool last_was_q = false;
  for (;;) {
    bios_set_cursor(video, line, 0);
    KeyPress key;
    std::string not_a_key;
    if (!console.wait_input(video, key, not_a_key)) return kExitBreak;
    int code = not_a_key.empty() ? key_code_of(key) : 0;
    if (line > kLastLine) {
      bios_scroll_up(video, 1, 0x07, kFirstLine, 0, kLastLine, kScreenColumns - 1);
      line = kLastLine;
    }
    std::string text = not_a_key.empty() ? "KeyCode " + std::to_string(code) + "  " + key_name(code) : not_a_key + "  not a key";
    write_text(video, line++, 0, text, 0x07);
    if (is_q(code) && last_was_q) return kExitOrdinary;
    last_was_q = is_q(code);
  }
}
