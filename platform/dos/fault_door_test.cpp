#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"
#include "testing/sweep.h"

namespace {

// Drive C with a label, a file, an empty directory and a program; drive D beside it.
struct DoorMachine {
  // Declared before the machine, so destroyed after it: the directories still exist while the
  // machine shuts down.
  TempDir c, d;
  std::unique_ptr<DosMachine> machine;
  DoorMachine() {
    write_host_file(c.path + "/FILE", "data");
    mkdir((c.path + "/SUB").c_str(), 0755);
    // The script leaves a file named ran in its current directory, so a program that ran in spite
    // of its fault would show in tree_state.
    write_host_file(c.path + "/RUN.COM", "#!/bin/sh\n: > \"$(pwd)/ran\"\n");
    chmod((c.path + "/RUN.COM").c_str(), 0755);
    DosConfig config = drive_config(c.path);
    // The label search in call_cases needs a label to find.
    config.drives[0].label = "DOOR";
    add_drive(config, 'D', d.path);
    machine = start_machine(config);
  }
};

// Every entry of the tree with its size, mode and modification time: what a failed call must leave alone.
std::string tree_state(const std::string& root) {
  // The root itself is not listed, so a temporary file made and removed there goes unseen; only
  // what remains counts. Contents are not read: a rewrite of the same length shows through the
  // nanoseconds of the modification time.
  std::string state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st;
    // lstat records a link itself, not the file it leads to.
    lstat(entry.path().c_str(), &st);
    state += entry.path().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return state;
}

// Runs `use` on an open handle and closes it whatever `use` returns, so a faulted run leaves no
// handle open for the run after it. The result of the close is dropped; the case stands or falls
// by `use`.
bool opened(DosServices& dos, const char* path, uint8_t mode, const std::function<bool(uint16_t)>& use) {
  uint16_t handle = 0;
  if (!dos_open(dos, path, mode, handle)) return false;
  bool done = use(handle);
  dos_close(dos, handle);
  return done;
}

// One call of each kind that succeeds on a DoorMachine; true when it did its work.
struct CallCase {
  // `run` may enter other kinds on its way but must enter this one exactly once, since the sweep
  // expects two runs to add two calls.
  DosCall call;
  std::function<bool(DosServices&)> run;
};

std::vector<CallCase> call_cases() {
  return {
      {DosCall::fcb_find_first,
       [](DosServices& dos) {
         uint8_t fcb[50] = {0xFF, ' ', ' ', ' ', ' ', ' ', kAttrLabel, 0};
         std::memset(fcb + 8, '?', 11);
         return dos_fcb_find_first(dos, fcb) == 0;
       }},
      {DosCall::current_drive, [](DosServices& dos) { return dos_current_drive(dos) == 2; }},
      {DosCall::select_drive,
       [](DosServices& dos) {
         dos_select_drive(dos, 3);
         return dos_current_drive(dos) == 3;
       }},
      {DosCall::disk_free, [](DosServices& dos) { DiskFree free; return dos_disk_free(dos, 0, free); }},
      {DosCall::make_directory, [](DosServices& dos) { return dos_make_directory(dos, "C:\\NEW"); }},
      {DosCall::remove_directory, [](DosServices& dos) { return dos_remove_directory(dos, "C:\\SUB"); }},
      {DosCall::change_directory, [](DosServices& dos) { return dos_change_directory(dos, "C:\\SUB"); }},
      {DosCall::create,
       [](DosServices& dos) {
         uint16_t handle = 0;
         return dos_create(dos, "C:\\NEW", 0, handle) && dos_close(dos, handle);
       }},
      {DosCall::open, [](DosServices& dos) { return opened(dos, "C:\\FILE", 0, [](uint16_t) { return true; }); }},
      {DosCall::close,
       [](DosServices& dos) {
         uint16_t handle = 0;
         return dos_open(dos, "C:\\FILE", 0, handle) && dos_close(dos, handle);
       }},
      {DosCall::read,
       [](DosServices& dos) {
         return opened(dos, "C:\\FILE", 0, [&dos](uint16_t handle) {
           char buffer[4];
           uint16_t moved = 0;
           return dos_read(dos, handle, buffer, 4, moved) && moved == 4;
         });
       }},
      {DosCall::write,
       [](DosServices& dos) {
         return opened(dos, "C:\\FILE", 2, [&dos](uint16_t handle) {
           uint16_t moved = 0;
           return dos_write(dos, handle, "ab", 2, moved) && moved == 2;
         });
       }},
      {DosCall::delete_file, [](DosServices& dos) { return dos_delete(dos, "C:\\FILE"); }},
      {DosCall::get_attributes,
       [](DosServices& dos) {
         uint8_t attributes = 0xFF;
         return dos_get_attributes(dos, "C:\\FILE", attributes) && attributes != 0xFF;
       }},
      {DosCall::set_attributes, [](DosServices& dos) { return dos_set_attributes(dos, "C:\\FILE", kAttrHidden); }},
      {DosCall::current_directory,
       [](DosServices& dos) {
         char directory[64];
         return dos_current_directory(dos, 0, directory);
       }},
      {DosCall::resize_memory,
       [](DosServices& dos) { return dos_resize_memory(dos, dos_data_paragraph(dos) + 4096); }},
      {DosCall::execute,
       [](DosServices& dos) {
         uint8_t environment[] = {0, 0};
         uint8_t tail[] = {0, '\r'};
         return dos_execute(dos, "C:\\RUN.COM", ExecBlock{environment, tail, nullptr, nullptr});
       }},
      {DosCall::host_program, [](DosServices& dos) { return dos_is_host_program(dos, "C:\\RUN.COM"); }},
      {DosCall::find_first, [](DosServices& dos) { return dos_find_first(dos, "C:\\*.*", 0x16); }},
      {DosCall::find_next,
       [](DosServices& dos) { return dos_find_first(dos, "C:\\*.*", 0x16) && dos_find_next(dos); }},
      {DosCall::rename, [](DosServices& dos) { return dos_rename(dos, "C:\\FILE", "C:\\OTHER"); }},
      {DosCall::set_file_time,
       [](DosServices& dos) {
         return opened(dos, "C:\\FILE", 2, [&dos](uint16_t handle) {
           return dos_set_file_time(dos, handle, 0, (8 << 9) | (3 << 5) | 15);
         });
       }},
      {DosCall::standard_handle,
       [](DosServices& dos) {
         uint16_t moved = 1;
         return dos_write(dos, 2, "", 0, moved) && moved == 0;
       }},
      // 256 KiB written: the second 128 KiB are held, and go to the host as the last write ends.
      {DosCall::held_write,
       [](DosServices& dos) {
         uint16_t handle = 0;
         if (!dos_create(dos, "C:\\BIG", 0x20, handle)) return false;
         const std::string block(32768, 'b');
         bool whole = true;
         for (int i = 0; i < 8 && whole; ++i) {
           uint16_t moved = 0;
           whole = dos_write(dos, handle, block.data(), 32768, moved) && moved == 32768;
         }
         return dos_close(dos, handle) && whole;
       }},
      // A 68h that fails fails the close: nothing is named.
      {DosCall::commit,
       [](DosServices& dos) {
         uint16_t handle = 0, moved = 0;
         if (!dos_create(dos, "C:\\NEW", 0x20, handle)) return false;
         bool committed = dos_write(dos, handle, "ab", 2, moved) && dos_commit(dos, handle);
         return dos_close(dos, handle) && committed;
       }},
      {DosCall::disk_reset, [](DosServices& dos) { return dos_disk_reset(dos); }},
  };
}

}  // namespace

TEST(FaultDoor, EveryKindFailsAtItsNthCallAndTouchesNothing) {
  std::set<DosCall> covered;
  for (const CallCase& c : call_cases()) {
    covered.insert(c.call);
    DoorMachine door;
    DosServices& dos = door.machine->dos;
    std::string before = tree_state(door.c.path);
    // Read after the machine is up, so that calls made while starting it do not enter the sum.
    uint32_t calls = dos_calls(dos, c.call);
    // Only the kind is given; the defaults must mean the very next call, once, with outright
    // failure.
    dos_inject_fault(dos, {.call = c.call});
    EXPECT_FALSE(c.run(dos)) << static_cast<int>(c.call);
    EXPECT_EQ(tree_state(door.c.path), before) << static_cast<int>(c.call);
    EXPECT_TRUE(c.run(dos)) << static_cast<int>(c.call) << ": a one-shot fault fires once";
    // The faulted call counts too, because dos_fault raises the counter before it decides.
    EXPECT_EQ(dos_calls(dos, c.call), calls + 2) << static_cast<int>(c.call);
    EXPECT_EQ(dos_faults_fired(dos, c.call), 1u) << static_cast<int>(c.call);
  }
  // A kind added to DosCall and kDosCallKinds without a case in the table fails here.
  for (int kind = 0; kind < kDosCallKinds; ++kind)
    EXPECT_TRUE(covered.count(static_cast<DosCall>(kind)) == 1) << "kind " << kind << " has no case";
}

TEST(FaultDoor, APersistentFaultHitsTheNthCallAndEveryLaterOne) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  // `nth` counts from the calls already made. The fixture makes its directories with mkdir, so the
  // count is 0 and the fault sits at call 2: ONE passes, TWO and THREE fail.
  dos_inject_fault(dos, {.call = DosCall::make_directory, .nth = 2, .persistent = true});
  EXPECT_TRUE(dos_make_directory(dos, "C:\\ONE"));
  EXPECT_FALSE(dos_make_directory(dos, "C:\\TWO"));
  EXPECT_FALSE(dos_make_directory(dos, "C:\\THREE"));
  EXPECT_TRUE(dos_remove_directory(dos, "C:\\ONE"));  // other kinds run on
  EXPECT_EQ(dos_faults_fired(dos, DosCall::make_directory), 2u);
  dos_clear_faults(dos);
  EXPECT_TRUE(dos_make_directory(dos, "C:\\FOUR"));
  // Clearing the faults disarms them but keeps the counts.
  EXPECT_EQ(dos_calls(dos, DosCall::make_directory), 4u);
}

TEST(FaultDoor, AShortFaultMovesHalfTheBytes) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  uint16_t handle = 0, moved = 0;
  ASSERT_TRUE(dos_open(dos, "C:\\FILE", 2, handle));
  dos_inject_fault(dos, {.call = DosCall::read, .short_move = true});
  char buffer[4];
  EXPECT_TRUE(dos_read(dos, handle, buffer, 4, moved));
  // Half of 4 bytes moved, so the file position is now 2 and the next write starts there.
  EXPECT_EQ(std::string(buffer, moved), "da");
  dos_inject_fault(dos, {.call = DosCall::write, .short_move = true});
  EXPECT_TRUE(dos_write(dos, handle, "12345", 5, moved));
  // 5 / 2 rounds down to 2. A short write still returns true; the caller learns of it from `moved`
  // alone.
  EXPECT_EQ(moved, 2);
  dos_inject_fault(dos, {.call = DosCall::write});
  EXPECT_FALSE(dos_write(dos, handle, "12345", 5, moved));
  EXPECT_EQ(moved, 0);
  // The close must precede the look at the host file, since dos_write may still hold bytes that
  // write_held sends on. Although the file is marked spoiled, it stays: only a file from
  // dos_create is discarded.
  dos_close(dos, handle);
  EXPECT_EQ(read_host_file(door.c.path + "/FILE"), "da12");
}

TEST(FaultDoor, AFailedCloseStillReleasesTheHandle) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  int descriptors = open_descriptors();
  uint16_t handle = 0;
  ASSERT_TRUE(dos_open(dos, "C:\\FILE", 0, handle));
  EXPECT_GT(open_descriptors(), descriptors);  // the unnamed file, and its directory
  dos_inject_fault(dos, {.call = DosCall::close});
  EXPECT_FALSE(dos_close(dos, handle));
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_FALSE(dos_close(dos, handle));  // the handle is gone
  uint16_t again = 0;
  ASSERT_TRUE(dos_open(dos, "C:\\FILE", 0, again));
  EXPECT_EQ(again, handle);  // and free for the next open
  dos_close(dos, again);
}

TEST(FaultDoor, AFailedCurrentDriveNamesNoDriveThatLaterCallsAccept) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  dos_inject_fault(dos, {.call = DosCall::current_drive});
  uint8_t drive = dos_current_drive(dos);
  char directory[64];
  // These calls take the drive plus one, with 0 for the default drive. A failure value of 255
  // would wrap to 0 and quietly name the default, so the value returned must stay invalid after
  // the addition.
  EXPECT_FALSE(dos_current_directory(dos, static_cast<uint8_t>(drive + 1), directory));
  DiskFree free;
  EXPECT_FALSE(dos_disk_free(dos, static_cast<uint8_t>(drive + 1), free));
}

// The host calls under the DOS calls.
namespace {

// A DOS call that makes a host call of `kind` on a DoorMachine and fails when
// that call fails, leaving the tree as it was; true when it did its work.
struct HostCallCase {
  HostCall kind;
  DosCall in;
  const char* host_call;
  std::function<bool(DosServices&)> run;
};

std::vector<HostCallCase> host_call_cases() {
  return {
      {HostCall::open, DosCall::open, "openat",
       [](DosServices& dos) { return opened(dos, "C:\\FILE", 0, [](uint16_t) { return true; }); }},
      // Made unnamed where the file system can, named where not.
      {HostCall::any_create, DosCall::create, "openat mkostemp",
       [](DosServices& dos) {
         uint16_t handle = 0;
         return dos_create(dos, "C:\\NEW", 0, handle) && dos_close(dos, handle) && dos_delete(dos, "C:\\NEW");
       }},
      {HostCall::unlink, DosCall::delete_file, "unlinkat", [](DosServices& dos) { return dos_delete(dos, "C:\\FILE"); }},
      {HostCall::remove_directory, DosCall::remove_directory, "unlinkat",
       [](DosServices& dos) { return dos_remove_directory(dos, "C:\\SUB"); }},
      {HostCall::make_directory, DosCall::make_directory, "mkdirat",
       [](DosServices& dos) { return dos_make_directory(dos, "C:\\NEW") && dos_remove_directory(dos, "C:\\NEW"); }},
      {HostCall::rename, DosCall::rename, "renameat2",
       [](DosServices& dos) { return dos_rename(dos, "C:\\FILE", "C:\\OTHER") && dos_rename(dos, "C:\\OTHER", "C:\\FILE"); }},
      {HostCall::set_mode, DosCall::set_attributes, "fchmodat",
       [](DosServices& dos) {
         return dos_set_attributes(dos, "C:\\FILE", kAttrReadOnly) && dos_set_attributes(dos, "C:\\FILE", 0x20);
       }},
      {HostCall::xattr, DosCall::set_attributes, "setxattr",
       [](DosServices& dos) {
         return dos_set_attributes(dos, "C:\\FILE", kAttrHidden) && dos_set_attributes(dos, "C:\\FILE", 0x20);
       }},
      {HostCall::set_times, DosCall::set_file_time, "futimens",
       [](DosServices& dos) {
         return opened(dos, "C:\\FILE", 2, [&dos](uint16_t handle) {
           return dos_set_file_time(dos, handle, 0, (8 << 9) | (3 << 5) | 15);
         });
       }},
      {HostCall::close, DosCall::close, "close",
       [](DosServices& dos) {
         uint16_t handle = 0;
         return dos_create(dos, "C:\\NEW", 0, handle) && dos_close(dos, handle) && dos_delete(dos, "C:\\NEW");
       }},
  };
}

}  // namespace

// Each kind fails at its Nth call with the errno asked; the DOS call fails and
// leaves the tree as it was, and the failure is kept with the DOS call it was
// made for and the DOS name that call was given.
TEST(HostCallDoor, EachKindFailsAtItsNthCallWithItsErrno) {
  for (const HostCallCase& c : host_call_cases()) {
    SCOPED_TRACE(c.host_call + std::string(" as kind ") + std::to_string(static_cast<int>(c.kind)));
    DoorMachine door;
    DosServices& dos = door.machine->dos;
    std::string before = tree_state(door.c.path);
    uint32_t calls = dos_host_calls(dos, c.kind);
    dos_inject_host_fault(dos, {.call = c.kind, .error = EROFS});
    EXPECT_FALSE(c.run(dos));
    EXPECT_EQ(tree_state(door.c.path), before);
    EXPECT_EQ(dos_host_faults_fired(dos, c.kind), 1u);
    EXPECT_EQ(dos_host_fault_dos_call(dos, c.kind), c.in);
    const HostFailure& failure = dos_last_host_failure(dos);
    EXPECT_TRUE(failure.happened);
    EXPECT_EQ(failure.error, EROFS);
    EXPECT_NE(std::string(c.host_call).find(failure.host_call), std::string::npos) << failure.host_call;
    EXPECT_EQ(failure.dos_call, c.in);
    EXPECT_TRUE(failure.host_path.starts_with(door.c.path)) << failure.host_path;
    EXPECT_FALSE(failure.dos_name.empty());
    EXPECT_GT(dos_host_calls(dos, c.kind), calls);
    EXPECT_TRUE(c.run(dos)) << "a one-shot fault fires once";
  }
}

// `any` counts every kind in one sequence, `any_create` only the calls that
// make an entry (here through the table's own door, for kinds no DOS call makes
// yet); a persistent fault fails every call from its Nth on, and clearing it
// lets them run again. A failing close has closed its descriptor all the same.
TEST(HostCallDoor, AnyKindAndEveryCreateAreCountedTogether) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  DosHost& host = *dos.host;
  uint32_t all = dos_host_calls(dos, HostCall::any);
  dos_inject_host_fault(dos, {.call = HostCall::any_create, .nth = 2, .error = ENOSPC, .persistent = true});
  int dir = open(door.c.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  int unnamed = host_openat(host, dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);  // the first create runs
  ASSERT_GE(unnamed, 0);
  EXPECT_EQ(host_fdatasync(host, unnamed), 0);
  std::string proc = "/proc/self/fd/" + std::to_string(unnamed);
  errno = 0;
  EXPECT_EQ(host_linkat(host, AT_FDCWD, proc.c_str(), dir, "LINKED", AT_SYMLINK_FOLLOW), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(host_mkdirat(host, dir, "MADE", 0755), -1);
  EXPECT_EQ(host_unlinkat(host, dir, "FILE", 0), 0);  // no create: not hit
  EXPECT_FALSE(host_exists(door.c.path + "/LINKED"));
  EXPECT_FALSE(host_exists(door.c.path + "/MADE"));
  EXPECT_EQ(dos_host_faults_fired(dos, HostCall::any_create), 2u);
  dos_clear_faults(dos);
  EXPECT_EQ(host_mkdirat(host, dir, "MADE", 0755), 0);
  EXPECT_EQ(dos_host_calls(dos, HostCall::any), all + 6);
  int descriptors = open_descriptors();
  dos_inject_host_fault(dos, {.call = HostCall::close});
  EXPECT_EQ(host_close(host, unnamed), -1);
  EXPECT_EQ(open_descriptors(), descriptors - 1);
  close(dir);
}

// ENOSPC for every create, as on a file system with no free inode: no new
// file or directory can be made, by a plain user too, and nothing is left.
TEST(HostCallDoor, NoFreeInodeRefusesEveryCreate) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  std::string before = tree_state(door.c.path);
  dos_inject_host_fault(dos, {.call = HostCall::any_create, .error = ENOSPC, .persistent = true});
  uint16_t handle = 0;
  EXPECT_FALSE(dos_create(dos, "C:\\NEW", 0x20, handle));
  EXPECT_FALSE(dos_make_directory(dos, "C:\\DIR"));
  EXPECT_EQ(dos_last_host_failure(dos).error, ENOSPC);
  EXPECT_EQ(dos_last_host_failure(dos).dos_name, "C:\\DIR");
  EXPECT_EQ(tree_state(door.c.path), before);
  EXPECT_TRUE(dos_delete(dos, "C:\\FILE"));  // what makes nothing still runs
}

// Ctrl-C that arrives while a host call is made: the call goes through, and
// the next DOS call ends the program, leaving nothing of the file the create made.
TEST(HostCallDoor, CtrlCAtAHostCallEndsTheProgramAtTheNextLook) {
  DoorMachine door;
  DosServices& dos = door.machine->dos;
  std::vector<std::string> names = host_names(door.c.path);
  int descriptors = open_descriptors();
  dos_inject_host_fault(dos, {.call = HostCall::any_create, .interrupt = true});
  uint16_t handle = 0;
  ASSERT_TRUE(dos_create(dos, "C:\\NEW", 0x20, handle));
  EXPECT_GT(open_descriptors(), descriptors);  // the unnamed file, and its directory
  int status = -1;
  try {
    uint16_t moved = 0;
    dos_write(dos, handle, "abc", 3, moved);
  } catch (const ProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 130);
  EXPECT_EQ(host_names(door.c.path), names);
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_FALSE(dos_last_host_failure(dos).happened);  // nothing failed
}

// BRIMSTAVE_TRACE appends one line per failed host call: the time, the DOS
// call, the host call, the host path with its control bytes escaped, the error.
TEST(HostCallDoor, TheTraceFileGetsALineForEachFailedCall) {
  TempDir c, logs;
  std::string trace = logs.path + "/trace.log";
  write_host_file(trace, "kept\n");
  write_host_file(c.path + "/bad\x01name", "x");
  DosConfig config = drive_config(c.path);
  config.host_environment.push_back("BRIMSTAVE_TRACE=" + trace);
  auto machine = start_machine(config);
  ASSERT_NE(machine, nullptr);
  std::vector<std::string> names = found_names(*machine, "C:\\*.*");
  ASSERT_EQ(names.size(), 1u);
  DosServices& dos = machine->dos;
  dos_inject_host_fault(dos, {.call = HostCall::unlink, .error = EROFS});
  EXPECT_FALSE(dos_delete(dos, ("C:\\" + names[0]).c_str()));
  EXPECT_FALSE(dos_make_directory(dos, "C:\\BAD\x01NAME"));  // no DOS name: no host call, no line
  dos_inject_host_fault(dos, {.call = HostCall::make_directory, .error = ENOSPC});
  EXPECT_FALSE(dos_make_directory(dos, "C:\\NEW"));
  std::string text = read_host_file(trace);
  std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ";
  std::string root = std::regex_replace(c.path, std::regex("[.]"), "\\.");
  EXPECT_TRUE(std::regex_match(text, std::regex("kept\n" + stamp + "41h delete unlinkat " + root +
                                                "/bad\\\\x01name: Read-only file system\n" + stamp +
                                                "39h make directory mkdirat " + root + "/NEW: No space left on device\n")))
      << text;
  const HostFailure& failure = dos_last_host_failure(dos);
  EXPECT_EQ(failure.dos_name, "C:\\NEW");
  EXPECT_EQ(failure.keys_read, dos_keys_read(dos));
}

// A trace file that cannot be written is said at start, not lost in silence.
TEST(HostCallDoor, ATraceFileThatCannotBeWrittenRefusesTheStart) {
  TempDir c;
  DosConfig config = drive_config(c.path);
  config.host_environment.push_back("BRIMSTAVE_TRACE=" + c.path + "/no/such/dir/trace.log");
  DosMachine machine;
  std::string error;
  EXPECT_FALSE(dos_start(machine.dos, config, machine.console, machine.video, error));
  EXPECT_EQ(error, "cannot write the trace file " + c.path + "/no/such/dir/trace.log: No such file or directory");
}
