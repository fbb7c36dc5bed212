#pragma once
#include <cstdint>
#include <memory>

#include "platform/console.h"

/// The console of a real terminal, through ncursesw. The terminal is set up
/// only when the screen is first shown, so console messages before that leave
/// it untouched; it is restored when the console is destroyed or the program ends.
std::unique_ptr<Console> make_terminal_console();

/// The INT 11h equipment word for the terminal on standard output: the
/// monochrome adapter when it has no colours or NO_COLOR is set and not empty.
uint16_t terminal_equipment_word();

/// --keys: shows the KeyCode and name of each key pressed until Q is pressed
/// twice; the exit status: kExitOrdinary then, kExitBreak after Ctrl-C or a
/// signal, kExitUsage when the terminal cannot show the screen.
int run_key_probe(Console& console, Video& video);
