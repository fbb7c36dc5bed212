#pragma once
#include <cstdint>

/// How one attribute byte is drawn on the terminal: curses colour numbers (in
/// colour) and the video attributes that go with them.
struct CellLook {
  short foreground = 7;
  short background = 0;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
};

/// The CGA palette in curses colours. Terminals with 16 colours or more get the
/// bright foregrounds 8-15; with 8 colours a bright foreground is bold instead.
/// Bit 7 blinks.
CellLook colour_look(uint8_t attr, int colours);

/// A monochrome terminal: a light background with a dark foreground (70h) is
/// reverse video, the intensity bit (0Fh) bold, everything else plain.
CellLook monochrome_look(uint8_t attr);
