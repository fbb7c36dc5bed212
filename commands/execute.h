#pragma once
#include <cstdint>

struct Program;
struct Startup;

/// E, or Enter on "Execute": runs the file under the current window's cursor
/// with a typed command line in that window's directory, then rebuilds the
/// screen with both directories read again.
void execute_program(Program& program);

/// The blank screen a child starts on: the cursor at its top left, black and white text mode.
void prepare_child_screen(Program& program);
/// What follows a child before the screen is rebuilt: Execute's key wait, or nothing (Shell).
enum class ChildEnd { wait_for_key, rebuild_at_once };
/// Starts the program `program_path` in the current window's directory with the
/// command tail of the start-up copy and `environment` (strings ended by an
/// empty one), then puts the default drive back and rebuilds the screen.
void run_child(Program& program, const char* program_path, const uint8_t* environment, ChildEnd end);
/// The screen after a child, from the transfer area on: text mode, each window
/// with a directory read again (no marks), then the full redraw.
void rebuild_after_child(Program& program);

/// Room of a child's environment block: the start-up copy, the PATH variable
/// and the empty string that ends the block.
constexpr int kChildEnvironment = 1024 + 80 + 1;
/// Fills `block` with the complete strings of the start-up environment copy (a
/// string cut off by its 1,024 bytes is not one), then `extra` unless it is
/// empty, then the empty string that ends the block.
void build_child_environment(const Startup& startup, const char* extra, uint8_t (&block)[kChildEnvironment]);
/// Bytes of the start-up environment copy that hold complete strings, before the end.
int environment_length(const Startup& startup);
