#pragma once

struct Program;

/// F10: asks for a path, makes the directory and reads both listed windows again.
void make_directory(Program& program);
