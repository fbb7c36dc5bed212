#pragma once
#include "commands/by_name.h"
#include "commands/info.h"
#include "core/pool.h"
#include "core/startup.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "screen/header.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "windows/records.h"

/// Everything one run of the program owns. A test creates one afresh, runs keys
/// through it and throws it away; nothing lives outside it. It stays where it
/// was made, since the DOS services point at its video.
struct Program {
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Startup startup;
  MemoryPool pool;
  Video video;
  DosServices dos;
  ScreenState screen;
  MenuState menu;
  WindowsState windows;
  HeaderState header;
  ByNameState by_name;
  CommandKeys command_keys;
};

/// One run: the start-up, the first screen, then the main loop until Quit; the
/// loop runs only when both before it did. Returns the exit status:
/// kExitFailed for a start refused for memory, kExitUsage when no terminal
/// can show the screen, else kExitOrdinary.
int run_program(Program& program, const MemoryOptions& memory);
