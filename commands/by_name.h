#pragma once
// Finding and marking entries by name: the user types part of a name or a
// pattern instead of paging through a long listing.
#include "screen/dialogue.h"

struct Program;

/// What Find keeps between two runs: the text last looked for.
struct ByNameState {
  char last_find[kLineLimit + 1] = {};
};

/// /: asks for a text and puts the cursor on the next entry after it whose
/// DOS name or host name holds that text, without regard to case, going round
/// the list once; an empty line looks for the last text again. A text found
/// nowhere leaves the cursor and says so. The menu keeps its selection.
void find_by_name(Program& program);
/// + (mark) and - (unmark): asks for a pattern of DOS wildcards (* and ?,
/// *.* when none is typed) and marks or unmarks every file whose DOS name or
/// host name it matches, without regard to case, as F9 would; directories
/// never. The menu keeps its selection.
void select_by_name(Program& program, bool mark);
/// True when `name` matches `pattern`: "?" any one character, "*" any run of
/// them; a pattern that ends in ".*" also matches a name without a point, as
/// "*.*" matches every name on DOS.
bool name_matches(const char* pattern, const char* name);
