#pragma once
// The terminal while a child program has it (DOS 4B00h): the shell's line
// mode on a cleared screen, and after the child, until the program sets up a
// new screen, the child's output left standing with the message row below it.
#include "platform/terminal/terminal.h"

/// Leaves full-screen mode for the child: the shell's terminal modes, the
/// screen cleared and the cursor at the top left. Until end_handover, Ctrl-Z
/// stops this program together with the child, and nothing is repainted on SIGCONT.
void hand_over_terminal(Terminal& terminal);
/// After the child: the terminal's foreground is this program's again, should
/// the child have kept it for a process group of its own.
void take_back_terminal(Terminal& terminal);
/// The terminal library's own stop and continue handling again, before
/// full-screen mode resumes.
void end_handover(Terminal& terminal);
/// The key wait on the child's screen: writes the screen's message row on the
/// terminal's last row, below the child's output, and reads one key there
/// without echo or line editing, decoded as on the program's screen (a
/// function key whole); with bracketed paste on for the wait, a paste is no
/// key and is dropped whole. `nothing` when a break signal came first,
/// `closed` when the input ended.
TerminalInput read_line_mode_key(Terminal& terminal, const Video& video, KeyPress& key);
