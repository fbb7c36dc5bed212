#pragma once

struct Program;

/// Renames (or moves within its drive) the entry under the cursor.
void rename_entry(Program& program);
