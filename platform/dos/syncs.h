#pragma once
// When what the layer writes reaches the disk. A file's bytes are synced
// before the step that would lose them otherwise (replace.h); the directory
// entry that names a file either at once (before a move removes its source,
// after a rename replaced an old file) or, for a file 68h committed, at the
// next 0Dh: a directory that names many committed files is synced once for
// them all, before the program records that their copies exist.
#include <string>

#include "platform/dos/host.h"

/// Syncs the directory held open as `dir_fd` (O_PATH will do); true also
/// where the file system syncs directories with their files and refuses the call.
bool sync_directory(DosHost& host, int dir_fd);
/// The directory where a committed `file` was just named waits for the next
/// 0Dh, once however many files it names; false when that cannot be kept
/// and syncing it at once failed.
bool wait_for_directory_sync(DosHost& host, const OpenFile& file);
