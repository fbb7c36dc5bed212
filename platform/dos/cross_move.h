#pragma once
// 56h where the old and the new name lie on two host file systems of one drive
// (C: over "/" spans several): DOS never refuses a rename within a drive, so the
// layer moves the entry itself, complete or not at all.
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"

/// Moves host entry `from` (as lstat gave `st`) to the new host name `to`. A
/// regular file is copied to a file created under `to` (never over an existing
/// name) with its bytes, times, permission bits, owner and group where this
/// process may set them, and its extended attributes (the DOS attributes and the
/// archive stamp among them); only once that copy is complete and closed is the
/// source removed, and when that fails the copy goes again. A symbolic link is
/// made again as the same link. Directories, FIFOs, sockets and devices are
/// refused. False with the source as it was and no target left. Ctrl-C during
/// the copy removes the partial target and then ends the program. Its steps pass
/// the fault table as 3Ch, 3Fh, 40h, 3Eh and 41h do.
bool move_between_file_systems(DosServices& dos, const std::string& from, const struct stat& st, const std::string& to);
