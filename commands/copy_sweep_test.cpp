// Every failure of Copy and Backup, made by failing the real call through the
// fault door, each call in turn: the source never changes, a destination is
// either its old contents whole or the complete copy, and nothing else is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "commands/backup.h"
#include "commands/copy.h"
#include "commands/copy_engine.h"
#include "core/keyboard.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr int kF6 = function_key(6), kF9 = function_key(9), kDown = kKeyDown;

// C:\WORK lists . .. A.TXT B.TXT, both larger than the copy buffer; C:\SAVE
// holds an old A.TXT.
const std::string kOldA = "old contents of A";

void make_work(const HostTree& tree) {
  write_file(tree, "WORK/A.TXT", byte_pattern(120000, 1));
  write_file(tree, "WORK/B.TXT", byte_pattern(70000, 2));
  write_file(tree, "SAVE/A.TXT", kOldA);
}

// What may stand in C:\SAVE after any run: A.TXT old or complete, B.TXT absent
// or complete, and nothing else; the sources as they were.
void check_save(const HostTree& tree) {
  fs::path save = tree.root / "SAVE";
  std::string a = file_bytes(save / "A.TXT");
  EXPECT_TRUE(a == kOldA || a == byte_pattern(120000, 1)) << "A.TXT holds " << a.size() << " other bytes";
  EXPECT_TRUE(!fs::exists(save / "B.TXT") || file_bytes(save / "B.TXT") == byte_pattern(70000, 2)) << "B.TXT is partial";
  for (const std::string& name : host_names_in(save))
    EXPECT_TRUE(name == "A.TXT" || name == "B.TXT") << name << " was left in C:\\SAVE";
  EXPECT_TRUE(file_bytes(tree.root / "WORK" / "A.TXT") == byte_pattern(120000, 1));
  EXPECT_TRUE(file_bytes(tree.root / "WORK" / "B.TXT") == byte_pattern(70000, 2));
}

// One-shot faults that fired, per call kind (the pool as kDosCallKinds).
using FiredRuns = std::map<int, int>;

void count_fired(FiredRuns& fired, const SweepRun& run) {
  if (run.fired && !run.fault.persistent && !run.fault.short_move)
    ++fired[run.fault.pool ? kDosCallKinds : static_cast<int>(run.fault.call)];
}

// The calls a copy makes fail each in turn: the sweeps reached every one.
void expect_swept(const FiredRuns& fired, int blocks) {
  for (DosCall call : {DosCall::disk_free, DosCall::open, DosCall::create, DosCall::set_file_time})
    EXPECT_GE(fired.count(static_cast<int>(call)), 1u) << "DOS call kind " << static_cast<int>(call);
  EXPECT_GE(fired.at(static_cast<int>(DosCall::read)), blocks + 1);
  EXPECT_GE(fired.at(static_cast<int>(DosCall::write)), blocks);
  EXPECT_GE(fired.at(static_cast<int>(DosCall::close)), 2);
  EXPECT_GE(fired.count(kDosCallKinds), 1u) << "the pool";
}

Sweep work_sweep(FiredRuns& fired) {
  Sweep sweep;
  sweep.make_tree = make_work;
  sweep.setup = {.start = "WORK"};
  // The right window shows C:\SAVE, the left one is current again.
  sweep.keys_before = key_script({kF6, "c:\\save\r", kKeyLeft});
  sweep.check_files = [&fired](const HostTree& tree, Machine&, const SweepRun& run) {
    check_save(tree);
    count_fired(fired, run);
  };
  return sweep;
}

}  // namespace

// The engine as Copy and Backup call it, for A.TXT over its old file and the new B.TXT.
void copy_both(Machine& machine) {
  Program& program = machine.program;
  const char* names[] = {"A.TXT", "B.TXT"};
  for (int i = 3; i <= 4; ++i)
    if (check_space(program, "C:\\SAVE\\", i))
      copy_file(program, "C:\\WORK\\", names[i - 3], dos_date(1990, 1, 2), dos_time(3, 4), "C:\\SAVE\\");
}

TEST(CopySweep, TheEngineOverEveryFailingCall) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.command = copy_both;
  sweep_every_fault(sweep);
  expect_swept(fired, 5);
}

// A copy past 128 KiB, whose writes the DOS layer holds for larger host
// writes (on a drive of the host's free space), over its old file: the old
// file whole or the complete copy, and nothing else.
TEST(CopySweep, ALargeCopyOverEveryFailingCall) {
  const std::string big = byte_pattern(700000, 4);
  FiredRuns fired;
  Sweep sweep;
  sweep.make_tree = [&big](const HostTree& tree) {
    write_file(tree, "WORK/BIG.DAT", big);
    write_file(tree, "SAVE/BIG.DAT", kOldA);
  };
  sweep.setup = {.start = "WORK", .host_free = true};
  sweep.command = [](Machine& machine) {
    copy_file(machine.program, "C:\\WORK\\", "BIG.DAT", dos_date(1990, 1, 2), dos_time(3, 4), "C:\\SAVE\\");
  };
  sweep.check_files = [&big, &fired](const HostTree& tree, Machine&, const SweepRun& run) {
    std::string copy = file_bytes(tree.root / "SAVE" / "BIG.DAT");
    EXPECT_TRUE(copy == kOldA || copy == big) << "BIG.DAT holds " << copy.size() << " other bytes";
    EXPECT_EQ(host_names_in(tree.root / "SAVE").size(), 1u);
    EXPECT_TRUE(file_bytes(tree.root / "WORK" / "BIG.DAT") == big);
    count_fired(fired, run);
  };
  sweep_every_fault(sweep);
  EXPECT_GE(fired.at(static_cast<int>(DosCall::write)), 13);
  EXPECT_GE(fired.at(static_cast<int>(DosCall::held_write)), 5);  // four whole blocks and the rest
  EXPECT_GE(fired.at(static_cast<int>(DosCall::set_file_time)), 1);
}

// The clean-up after a failed write: its 41h failing too leaves no partial
// file, and the old file whole.
TEST(CopySweep, AFailedWriteWhoseCleanUpFails) {
  for (uint32_t write : {1, 4, 5}) {  // A.TXT takes writes 1 to 3, B.TXT 4 and 5
    SCOPED_TRACE(write);
    FiredRuns fired;
    Sweep sweep = work_sweep(fired);
    sweep.command = [write](Machine& machine) {
      dos_inject_fault(machine.program.dos, {.call = DosCall::write, .nth = write, .short_move = true});
      copy_both(machine);
    };
    for (bool persistent : {false, true}) sweep_faults(sweep, {.call = DosCall::delete_file, .persistent = persistent});
    EXPECT_EQ(fired[static_cast<int>(DosCall::delete_file)], 1);
  }
}

// A protected destination the user agrees to delete: clearing its bit and
// every later call failing in turn. It goes only when its successor is whole:
// it is either the complete copy or as it was, its read-only bit back unless
// the failing call was the one that puts it back.
TEST(CopySweep, AProtectedDestinationOverEveryFailingCall) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.make_tree = [](const HostTree& tree) {
    make_work(tree);
    write_file(tree, "SAVE/B.TXT", "old B");
    store_dos_attrib(tree.root / "SAVE" / "B.TXT", "0x21");
  };
  sweep.keys = {'y', 'y', 'y'};
  sweep.judged_by_scenario = {"SAVE/B.TXT"};
  sweep.command = [](Machine& machine) {
    copy_file(machine.program, "C:\\WORK\\", "B.TXT", dos_date(1990, 1, 2), dos_time(3, 4), "C:\\SAVE\\");
  };
  sweep.check_files = [&fired](const HostTree& tree, Machine& machine, const SweepRun& run) {
    fs::path b = tree.root / "SAVE" / "B.TXT";
    EXPECT_TRUE(file_bytes(b) == "old B" || file_bytes(b) == byte_pattern(70000, 2));
    EXPECT_EQ(host_names_in(tree.root / "SAVE").size(), 2u);
    uint8_t attributes = 0;
    dos_clear_faults(machine.program.dos);
    ASSERT_TRUE(dos_get_attributes(machine.program.dos, "C:\\SAVE\\B.TXT", attributes));
    if (file_bytes(b) == "old B" && !(run.fired && run.fault.call == DosCall::set_attributes)) {
      EXPECT_EQ(attributes & kAttrReadOnly, kAttrReadOnly);
    }
    count_fired(fired, run);
  };
  sweep_every_fault(sweep);
  for (DosCall call : {DosCall::find_first, DosCall::set_attributes, DosCall::create})
    EXPECT_GE(fired.count(static_cast<int>(call)), 1u) << "DOS call kind " << static_cast<int>(call);
}

TEST(CopySweep, CopyOfMarkedFilesOverEveryFailingCall) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.keys_before.insert(sweep.keys_before.end(), {kDown, kDown, kF9, kF9});
  sweep.keys = {'m', 'y', 'y'};  // a failed file is followed by the next
  sweep.command = [](Machine& machine) { copy_command(machine.program); };
  sweep_every_fault(sweep);
  expect_swept(fired, 5);
}

// Three marked files: A.TXT over its old file, the new B.TXT, and C.TXT over a
// protected old file the user agrees to delete.
TEST(CopySweep, CopyOfThreeMarkedFilesOneOverAProtectedFile) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.make_tree = [](const HostTree& tree) {
    make_work(tree);
    write_file(tree, "WORK/C.TXT", byte_pattern(9000, 3));
    write_file(tree, "SAVE/C.TXT", "old C");
    store_dos_attrib(tree.root / "SAVE" / "C.TXT", "0x21");
  };
  sweep.keys_before.insert(sweep.keys_before.end(), {kDown, kDown, kF9, kF9, kF9});
  sweep.keys = {'m', 'y', 'y', 'y', 'y', 'y', 'y'};
  sweep.judged_by_scenario = {"SAVE/C.TXT"};
  sweep.command = [](Machine& machine) { copy_command(machine.program); };
  sweep.check_files = [&fired](const HostTree& tree, Machine&, const SweepRun& run) {
    fs::path c = tree.root / "SAVE" / "C.TXT";
    EXPECT_TRUE(file_bytes(c) == "old C" || file_bytes(c) == byte_pattern(9000, 3)) << "C.TXT is partial or gone";
    EXPECT_TRUE(file_bytes(tree.root / "WORK" / "C.TXT") == byte_pattern(9000, 3));
    fs::remove(c);
    fs::remove(tree.root / "WORK" / "C.TXT");
    check_save(tree);
    count_fired(fired, run);
  };
  sweep_every_fault(sweep);
  expect_swept(fired, 6);
  EXPECT_GE(fired.count(static_cast<int>(DosCall::set_attributes)), 1u);
}

// The current entry alone, A.TXT over its old file.
TEST(CopySweep, CopyOfTheCurrentEntryOverEveryFailingCall) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.keys_before.insert(sweep.keys_before.end(), {kDown, kDown});
  sweep.keys = {'c', 'y', 'y'};
  sweep.command = [](Machine& machine) { copy_command(machine.program); };
  sweep_every_fault(sweep);
  for (DosCall call : {DosCall::open, DosCall::create, DosCall::read, DosCall::write, DosCall::close})
    EXPECT_GE(fired.count(static_cast<int>(call)), 1u) << "DOS call kind " << static_cast<int>(call);
}

// Backup clears a source's archive bit only once its copy is complete.
TEST(CopySweep, BackupOverEveryFailingCall) {
  FiredRuns fired;
  Sweep sweep = work_sweep(fired);
  sweep.keys = {'y'};
  sweep.unreported = {DosCall::set_attributes};  // clearing the archive bit
  sweep.command = [](Machine& machine) { backup_command(machine.program); };
  sweep.check_files = [&fired](const HostTree& tree, Machine&, const SweepRun& run) {
    check_save(tree);
    count_fired(fired, run);
    for (const char* name : {"A.TXT", "B.TXT"}) {
      bool cleared = stored_dos_attrib(tree.root / "WORK" / name) == "0x0";
      EXPECT_TRUE(!cleared || file_bytes(tree.root / "SAVE" / name) == file_bytes(tree.root / "WORK" / name)) << name;
    }
  };
  sweep_every_fault(sweep);
  expect_swept(fired, 5);
  EXPECT_GE(fired.count(static_cast<int>(DosCall::set_attributes)), 1u);
}
