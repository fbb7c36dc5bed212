#pragma once
// The keyboard between two files of a command over many (Copy, Move, Delete,
// Backup, Hide ... Un_protect on marked entries or All): whatever was typed
// meanwhile is read without waiting, so that Esc can stop a long run and no
// letter typed during it runs a command afterwards.
//
// How a loop uses it:
//   for (each file, first to last) {
//     if (not the first && !go_on_between_files(program)) stop;  // the command's own steps after a stop
//     ... the file ...
//   }
//   drop_typed_keys(program);  // what was typed during the last file

struct Program;

/// Reads every key typed since the last look; when Esc is among them, asks
/// "Continue with the next file? ". False when the user answered anything but
/// Y; every other key typed is dropped.
bool go_on_between_files(Program& program);
/// Reads and drops every key typed since the last look.
void drop_typed_keys(Program& program);
