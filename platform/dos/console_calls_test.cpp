#include <gtest/gtest.h>

#include "testing/harness.h"

namespace {

// Every DOS call offers the screen to the console once the program has drawn:
// so long work is seen as it goes, and start-up messages never touch the terminal.
TEST(DosConsole, DosCallsOfferTheScreenOnlyOnceTheProgramHasDrawn) {
  auto machine = bare_machine();
  Program& program = machine->program;
  dos_write_char(program.dos, 'x');
  EXPECT_EQ(machine->console.progress_offers, 0);
  bios_write_char(program.video, 'A', 0x07);
  dos_write_char(program.dos, 'y');
  dos_write_char(program.dos, 'z');
  EXPECT_EQ(machine->console.progress_offers, 2);
  EXPECT_EQ(machine->console.console_output, "xyz");
}

}  // namespace
