#pragma once
// The host side of the DOS layer: private to platform/dos.

#include <cstdint>

#include "platform/dos.h"

struct DosHost {
  uint8_t pending_scan = 0;   ///< scan code owed by 08h after it returned 0
  bool scan_pending = false;
};

/// Ends the program after Ctrl-C or a terminating signal, as DOS does: files the
/// layer created and still holds open are deleted, then the console ends the run.
[[noreturn]] void dos_break(DosServices& dos);
/// Looks for Ctrl-C at the start of a DOS call.
void dos_check_break(DosServices& dos);
