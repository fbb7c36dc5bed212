#pragma once

struct Program;

/// Chooses colour or monochrome, creates the windows, reads the current
/// directory, draws the first screen and runs the main loop until Quit.
void run_first_screen(Program& program);
/// Rebuilds the whole screen from the window records.
void redraw_screen(Program& program);
/// Takes the DirWindow records of windows 1, 2 and 4 and the DiskSpace records
/// of windows 1 and 2 from the pool, into window_table.
void create_window_records(Program& program);
/// Opens screen windows 1 and 2 (framed, rows 0 to 22) and 3 (rows 23 and 24), all in 07h.
void open_screen_windows(Program& program);
