#pragma once

struct Program;

/// S, or Enter on "Shell": starts the command interpreter that COMSPEC names in
/// the current window's directory, then rebuilds the screen with both
/// directories read again.
void start_shell(Program& program);
