#pragma once
#include <signal.h>
#include <sys/types.h>
// Signal handling of the whole process. Ctrl-C (SIGINT), SIGTERM, SIGHUP,
// Ctrl-\ (SIGQUIT) and every other signal from outside whose default ends
// the process only set a flag, which the console notices at the next key read
// or DOS call, so the program ends with its clean-up; the program's own faults
// (SIGSEGV and the like) put the terminal back as the shell left it and then
// end the process as the signal would have. SIGPIPE is ignored: a write into a
// pipe nobody reads fails as a write.

/// Installs the handlers; harmless to call more than once.
void install_signal_handlers();
/// Adds to `set` every signal that sets the break flag (for a wait that they end).
void add_break_signals(sigset_t& set);

/// A write past RLIMIT_FSIZE then comes back short, as on a full disk, instead
/// of SIGXFSZ ending the process with no clean-up. Child programs get the
/// default back (prepare_child_signals).
void ignore_file_size_signal();

/// The first break signal received since install, or 0.
int break_signal();

/// Remembers the modes of terminal `fd` as they are now: called before the
/// screen is set up, while they are as the shell left them.
void remember_terminal_modes(int fd);
/// From now on a fatal signal writes `reset` (at most 255 bytes; copied), the
/// bytes that leave full-screen mode, and puts the remembered modes back
/// before the process dies.
void arm_terminal_restore(const char* reset);
/// The terminal is in its ordinary state again: fatal signals leave it alone.
void disarm_terminal_restore();

/// Ctrl-Z (SIGTSTP) in full-screen mode: writes `before` (at most 63 bytes;
/// copied) on terminal `fd`, goes on as the terminal library's own handler
/// does (it leaves full-screen mode, stops the program and resumes on
/// SIGCONT), then writes `after`. Called once the library has installed its
/// handler, and again to change the bytes; where it installed none (SIGTSTP
/// ignored), nothing changes.
void wrap_stop_handler(int fd, const char* before, const char* after);

/// Puts the remembered modes back on the terminal (a child may have left others).
void restore_terminal_modes();

/// For running a child program (DOS 4B00h), in this order:
///   begin_child_wait();            // this process ignores SIGINT and SIGQUIT
///   pid = fork();
///   child:  prepare_child_signals(); exec...
///   parent: wait_for_child(pid); end_child_wait();
/// Ctrl-C then ends or interrupts only the child, as DOS gives Ctrl-C to the
/// running program, and sets no break flag here. SIGTERM and SIGHUP still set
/// the flag while the child runs.
void begin_child_wait();
/// In the forked child before exec: default handling of the break signals,
/// SIGXFSZ and SIGPIPE (ignored ones would stay ignored in the child) and an
/// empty signal mask.
void prepare_child_signals();
/// Waits until child `pid` has ended. Each SIGTERM or SIGHUP that arrives
/// meanwhile is passed on to it, so that it ends first; the break flag stays
/// set for this program to end after it.
void wait_for_child(pid_t pid);
/// After the child has ended: SIGINT and SIGQUIT are handled as before begin_child_wait.
void end_child_wait();

/// While a child has the terminal and its screen is shown: Ctrl-Z (SIGTSTP)
/// stops this program as the default action does, together with the child in
/// its process group, and SIGCONT only sets a flag. The terminal library's own
/// handler would repaint its screen over the child's on SIGCONT and take the
/// child's terminal modes for the shell's; end_terminal_handover puts it back.
void begin_terminal_handover();
void end_terminal_handover();
/// Within a handover, while the program waits for a key on the child's
/// screen: Ctrl-Z writes `before` (at most 63 bytes; copied) on terminal
/// `fd`, stops the program as the default action does, and writes `after`
/// once continued. end_stop_writes gives Ctrl-Z its default action again.
void begin_stop_writes(int fd, const char* before, const char* after);
void end_stop_writes();
/// True once after each SIGCONT received during a handover.
bool take_continue_signal();
