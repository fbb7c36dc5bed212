#include "screen/dialogue.h"

#include "core/bounded_text.h"
#include "core/keyboard.h"
#include "core/program.h"
#include "screen/screen.h"

namespace {

constexpr int kMessageLine = 160;  // the message and the key prompt together
constexpr int kMessageText = 130;  // longest message text kept in that line; the rest is cut
constexpr char kPressAnyKey[] = "  Press any key to continue  ";
constexpr uint8_t kBell = 7;  // written to the console (DOS 02h), it sounds the bell
static_assert(kMessageText + sizeof kPressAnyKey <= kMessageLine);

// Clears both bottom rows and writes the text on row 24 from column 1, and
// `above` on row 23.
void show_text(Program& program, const char* text, const char* above = "") {
  scroll_up(program, kMessageWindow, 0);
  move_cursor(program, kMessageWindow, 0, 1);
  put_text(program, kMessageWindow, above);
  move_cursor(program, kMessageWindow, 1, 1);
  put_text(program, kMessageWindow, text);
}

}  // namespace

bool ask_line(Program& program, const char* prompt, TypedLine& line) {
  save_cursor(program);
  show_text(program, prompt);
  int count = 0;
  // Any character of the code page, as typed: 127 and the bytes beyond ASCII too.
  auto take = [&](uint8_t ch) {
    line.bytes[count++] = static_cast<char>(ch);
    put_char(program, kMessageWindow, ch);
  };
  for (;;) {
    PastedText pasted;
    KeyPress key = read_line_key_press(program, pasted);
    if (pasted.bytes[0] != '\0') {
      // Pasted text is typed text, never Enter; what passes the line's limit
      // sounds the bell once, as a character typed there does.
      for (const char* c = pasted.bytes; *c != '\0'; ++c) {
        if (count == kLineLimit) {
          dos_write_char(program.dos, kBell);
          break;
        }
        take(static_cast<uint8_t>(*c));
      }
    } else if (key.ch == kKeyBackspace) {
      if (count > 0) {
        --count;
        erase_char(program, kMessageWindow);
      }
    } else if (key.ch == kKeyEnter) {
      line.bytes[count] = '\0';
      return true;
    } else if (key.ch == kKeyEsc) {
      line.bytes[0] = '\0';
      restore_cursor(program);
      return false;
    } else if (key.ch >= 32 && count == kLineLimit) {
      dos_write_char(program.dos, kBell);  // the line is full: what is typed stays as it is
    } else if (key.ch >= 32) {
      take(key.ch);
    }
  }
}

bool ask_yes_no(Program& program, const char* question) {
  save_cursor(program);
  show_text(program, question);
  KeyCode key = read_key(program);
  restore_cursor(program);
  return key == 'Y' || key == 'y';
}

void show_message(Program& program, const char* text) { show_message_with_line(program, "", text); }

void show_message_with_line(Program& program, const char* line, const char* text) {
  BoundedText<kMessageText + 1> kept;
  append_text(kept, text);
  BoundedText<kMessageLine> shown;
  append_text(shown, kept.bytes, kPressAnyKey);
  save_cursor(program);
  show_text(program, shown.bytes, line);
  read_key(program);
  restore_cursor(program);
}

void report_message(Program& program, const char* text) {
  if (program.screen.shown) {
    show_message(program, text);
    return;
  }
  for (const char* c = text; *c != '\0'; ++c) dos_write_char(program.dos, static_cast<uint8_t>(*c));
  dos_write_char(program.dos, '\r');
  dos_write_char(program.dos, '\n');
}

void show_status(Program& program, const char* text) {
  show_text(program, text);
}
