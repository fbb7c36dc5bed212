#pragma once

struct Program;

/// How the first screen came out.
enum class FirstScreen {
  shown,
  no_entries,   ///< the directory gave none, or the pool no records: the console said so
  no_terminal,  ///< nothing can show a screen: standard error said why
};

/// Chooses colour or monochrome, creates the windows, reads the current
/// directory and draws the first screen. Unless it was shown no screen
/// exists and the main loop must not run.
FirstScreen run_first_screen(Program& program);
/// Rebuilds the whole screen from the window records: the redraw keys, and the
/// one rebuild of the two-window screen after a dump or a child program.
void redraw_screen(Program& program);
/// Takes the DirWindow records of windows 1, 2 and 4 and the DiskSpace records
/// of windows 1 and 2 from the pool, into window_table.
void create_window_records(Program& program);
/// Opens screen windows 1 and 2 (framed, rows 0 to 22) and 3 (rows 23 and 24), all in 07h.
void open_screen_windows(Program& program);
