#include "platform/terminal/palette.h"

namespace {

// CGA colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// the curses numbering (black, red, green, yellow, blue, magenta, cyan, white).
constexpr short kCgaToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

CellLook colour_look(uint8_t attr, int colours) {
  CellLook look;
  short foreground = kCgaToCurses[attr & 0x07];
  bool bright = (attr & 0x08) != 0;
  if (bright && colours >= 16) foreground = static_cast<short>(foreground + 8);
  else look.bold = bright;
  look.foreground = foreground;
  look.background = kCgaToCurses[(attr >> 4) & 0x07];
  look.blink = (attr & 0x80) != 0;
  return look;
}

CellLook monochrome_look(uint8_t attr) {
  CellLook look;
  look.reverse = (attr & 0x70) != 0 && (attr & 0x07) == 0;
  look.bold = (attr & 0x08) != 0;
  look.blink = (attr & 0x80) != 0;
  return look;
}
