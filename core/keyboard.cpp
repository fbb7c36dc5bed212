#include "core/keyboard.h"

#include "core/program.h"

KeyCode read_key(Program& program) {
  uint8_t ch = dos_read_key(program.dos);
  if (ch != 0) return ch;
  return static_cast<KeyCode>(200 + dos_read_key(program.dos));
}
