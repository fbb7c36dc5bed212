#pragma once

struct Program;

/// Checks a typed directory path meant for `window` and turns it into the full
/// form in place (buffer of 70 bytes); false with a message shown when DOS
/// refuses it or it names the other window's directory.
bool validate_path(Program& program, char* buffer, int window);
