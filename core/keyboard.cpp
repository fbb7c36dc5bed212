#include "core/keyboard.h"

#include "core/program.h"

KeyCode read_key(Program& program) {
  KeyPress key{dos_read_key(program.dos), 0};
  if (key.ch == 0) key.scan = dos_read_key(program.dos);
  return static_cast<KeyCode>(key_code_of(key));
}
