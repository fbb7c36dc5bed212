#pragma once
#include "core/pool.h"
#include "core/startup.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "screen/header.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "windows/records.h"

/// Everything one run of the program owns. A test creates one afresh, runs keys
/// through it and throws it away; nothing lives outside it.
struct Program {
  Startup startup;
  MemoryPool pool;
  Video video;
  Console* console = nullptr;
  DosServices dos;
  ScreenState screen;
  MenuState menu;
  WindowsState windows;
  HeaderState header;
};
