#pragma once

struct Program;

/// The main loop's Backup (menu item Backup, key B): every file of the current
/// window with the archive bit into a destination directory, clearing the bit
/// on each source copied; the first failure ends it.
void backup_command(Program& program);
