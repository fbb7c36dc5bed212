// Where the host has no unnamed files (vfat, exFAT, NFS), copies are written
// as named temporaries: every DOS call and every host call failing in turn, and
// Ctrl-C at each host call, still leave each file old or whole and no
// temporary behind.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "commands/copy_engine.h"
#include "platform/dos/host.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

TEST(PartialSweep, ACopyThroughNamedTemporariesOverEveryFailingCall) {
  const std::string old_a = "old contents of A";
  Sweep sweep;
  sweep.make_tree = [&old_a](const HostTree& tree) {
    write_file(tree, "WORK/A.TXT", byte_pattern(200000, 1));
    write_file(tree, "WORK/B.TXT", byte_pattern(70000, 2));
    write_file(tree, "SAVE/A.TXT", old_a);
  };
  sweep.setup = {.start = "WORK", .host_free = true};
  uint32_t named_creates = 0;  // the copies were written as named temporaries
  sweep.command = [&named_creates](Machine& machine) {
    machine.program.dos.host->calls.openat = [](int dir, const char* path, int flags, mode_t mode) {
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
      }
      return ::openat(dir, path, flags, mode);
    };
    for (const char* name : {"A.TXT", "B.TXT"})
      copy_file(machine.program, "C:\\WORK\\", name, dos_date(1990, 1, 2), dos_time(3, 4), "C:\\SAVE\\");
    named_creates = std::max(named_creates, dos_host_calls(machine.program.dos, HostCall::create));
  };
  sweep.check_files = [&old_a](const HostTree& tree, Machine&, const SweepRun&) {
    fs::path save = tree.root / "SAVE";
    std::string a = file_bytes(save / "A.TXT");
    EXPECT_TRUE(a == old_a || a == byte_pattern(200000, 1)) << "A.TXT holds " << a.size() << " other bytes";
    EXPECT_TRUE(!fs::exists(save / "B.TXT") || file_bytes(save / "B.TXT") == byte_pattern(70000, 2));
    for (const std::string& name : host_names_in(save)) {
      EXPECT_TRUE(name == "A.TXT" || name == "B.TXT") << name << " was left in C:\\SAVE";
    }
  };
  EXPECT_GT(sweep_every_fault(sweep), 100);
  EXPECT_GE(named_creates, 2u);
}
