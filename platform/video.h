#pragma once
#include <cstdint>

/// One cell of the text screen: a character of the PC code page and its attribute byte.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

/// The emulated video adapter: the 80x25 text page, the hardware cursor, the
/// video mode and the equipment word. The BIOS services below change it; a
/// console backend shows it.
struct Video {
  Cell cells[kScreenRows][kScreenColumns];
  int cursor_row = 0;
  int cursor_column = 0;
  uint8_t mode = 0x03;         ///< 02h black and white, 03h colour (both 80x25 text)
  uint16_t equipment = 0x0020; ///< INT 11h: bits 4-5 are 11b for a monochrome adapter, 10b for 80x25 colour
  uint32_t writes = 0;         ///< character writes so far, for drawing benchmarks
  uint32_t clears = 0;         ///< clears of the whole screen so far: a terminal then repaints every cell
  uint32_t mode_sets = 0;      ///< mode sets so far: a console tells from it that the program has set up a new screen
};

/// INT 11h equipment words for the two adapters.
constexpr uint16_t kEquipmentColour = 0x0020;
constexpr uint16_t kEquipmentMonochrome = 0x0030;

/// INT 10h function 00h: sets a text mode and clears the screen to grey on black.
void bios_set_mode(Video& video, uint8_t mode);
/// INT 10h function 02h: moves the hardware cursor (clamped to the screen).
void bios_set_cursor(Video& video, int row, int column);
/// INT 10h function 03h: reads the hardware cursor.
void bios_read_cursor(const Video& video, int& row, int& column);
/// INT 10h function 06h: scrolls a rectangle up by `lines` (0 clears it), filling with `fill`.
void bios_scroll_up(Video& video, int lines, uint8_t fill, int top, int left, int bottom, int right);
/// INT 10h function 07h: scrolls a rectangle down by `lines` (0 clears it), filling with `fill`.
void bios_scroll_down(Video& video, int lines, uint8_t fill, int top, int left, int bottom, int right);
/// INT 10h function 09h: writes one character and attribute at the cursor; the cursor does not move.
void bios_write_char(Video& video, uint8_t ch, uint8_t attr);
/// INT 11h: the equipment word.
uint16_t bios_equipment(const Video& video);
