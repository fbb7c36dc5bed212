#include "core/keyboard.h"

#include "core/program.h"

KeyPress read_key_press(Program& program) {
  KeyPress key{dos_read_key(program.dos), 0};
  if (key.ch == 0) key.scan = dos_read_key(program.dos);
  return key;
}

KeyCode key_code(const KeyPress& key) { return key.ch >= 0x80 ? kKeyNone : static_cast<KeyCode>(key_code_of(key)); }

KeyCode read_key(Program& program) { return key_code(read_key_press(program)); }

KeyPress read_line_key_press(Program& program, PastedText& pasted) {
  KeyPress key;
  dos_read_line_key(program.dos, key, pasted.bytes, sizeof pasted.bytes);
  return key;
}
