#pragma once
// The host line: what DOS cannot show of the entry under the cursor, on the
// row below the screen of a terminal taller than 25 rows.
#include <string>

#include "platform/console.h"

/// The line for `entry` on a terminal `columns` wide: its host path, its size
/// in bytes ("directory" for a directory) and its modification time to the
/// second in local time. A path too long for the line is cut at its left
/// behind "...". Control characters (the bidirectional controls among them)
/// and bytes that are no UTF-8 show as
/// escapes ("\x1B"), as does all but ASCII when `unicode` is false, so that
/// nothing of a name reaches the terminal raw.
std::string host_line_text(const HostEntry& entry, int columns, bool unicode);
