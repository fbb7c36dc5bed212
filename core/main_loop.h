#pragma once

struct Program;

/// Reads and dispatches keys until Quit.
void run_main_loop(Program& program);
/// Brings back the listing of a window that shows the help text and has a directory.
void restore_listing(Program& program, int window);
/// Makes a window's drive and directory the DOS current drive and directory.
void enter_window_directory(Program& program, int window);
