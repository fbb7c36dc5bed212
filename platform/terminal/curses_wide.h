#pragma once
// The wide-character ncurses interface, for the terminal backend's sources only.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
