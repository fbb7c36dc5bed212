#pragma once
// The host side of the DOS layer: private to platform/dos.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/host_calls.h"
#include "platform/dos/name_table.h"
#include "platform/dos/names.h"

struct Beneath;

/// One drive letter of the machine.
struct Drive {
  bool mounted = false;
  DriveMount mount;
  std::vector<std::string> cwd;  ///< the DOS names of the current directory, from the root
  std::string recent_dir;        ///< host directory most recently named on the drive (36h reports its file system)
  int64_t free_left = 0;         ///< with `fixed_free`: the bytes writes may still add
  int root_fd = -1;              ///< the root directory, held open from the start (see beneath.h)
  uint64_t root_device = 0, root_inode = 0;
  uint32_t root_checked_in = 0;  ///< the `call_number` of the call that last found the root intact; 0 for none
};

/// One entry of a search in progress, looked at when the search began: what
/// its find result shows.
struct FoundName {
  uint64_t size = 0;       ///< 0 unless a regular file (a link's where it leads, when that is on the drive)
  int64_t mtime_sec = 0;
  char dos[13] = {};       ///< the DOS name, NUL-terminated
  uint8_t attributes = 0;
  bool gone = false;  ///< not there any more when it was looked at
};

/// The state of find first / find next.
struct FindState {
  bool active = false;
  bool listing = false;  ///< of every name of the directory
  int drive = 0;
  std::string host_dir;
  std::string parent_dir;        ///< host directory of ".." on the DOS path (not the host's "..")
  std::vector<FoundName> names;  ///< candidates in listing order
  size_t next = 0;
  NamePattern pattern;
  uint16_t mask = 0;
};

/// How a file that 3Ch made is written and named.
enum class Placing : uint8_t {
  in_place,       ///< written under its name itself: opened by 3Dh, or an old file emptied in place
  link_new,       ///< unnamed (O_TMPFILE), linked under its new name at the close
  link_replace,   ///< unnamed, linked under a temporary name and renamed over the old file at the close
  named_new,      ///< a named temporary, renamed to its new name (never over another entry) at the close
  named_replace,  ///< a named temporary, renamed over the old file at the close
};

/// A handle the layer holds open.
struct OpenFile {
  int fd = -1;
  std::string host_path;
  std::string dos_name;  ///< the last element of the DOS name it was opened under
  std::string dos_dir;   ///< the host directory of that DOS name
  bool created = false;  ///< made by 3Ch: deleted if the program is ended while it is open
  bool can_read = false;
  bool can_write = false;
  bool written = false;
  /// The host's file position of `fd` where the layer knows it without asking
  /// (a write moves it by what it wrote); -1 where it does not (after a read).
  int64_t position = -1;
  /// What fstat said of the file at its open (3Dh): a copy's create takes its
  /// permission bits, time and size from it.
  struct stat opened = {};
  uint64_t device = 0, inode = 0;
  int drive = 0;
  /// A file 3Ch made apart: its creation time, as a reading finds it once the
  /// file has its name (0 where the file system keeps none); -1 when not
  /// taken, and its entry is looked at for it.
  int64_t birth_sec = -1;
  uint32_t birth_nsec = 0;
  /// How the file gets its name at its close (see replace.h); `place_path` is
  /// the host path it gets (for a replace, the old file, links resolved) and
  /// `temp_path` the named temporary written meanwhile, empty for none.
  Placing placing = Placing::in_place;
  std::string place_path;
  std::string temp_path;
  /// The directory of `place_path`, reached beneath the drive's root at the
  /// create and held until the close: every call on the file's name and on
  /// its temporary acts there, through /proc, whatever is renamed meanwhile.
  std::shared_ptr<Beneath> place;
  bool spoiled = false;       ///< a 40h moved fewer bytes than asked, or a 3Fh of the source failed, or a 68h failed
  bool committed = false;     ///< 68h: its bytes are synced at its close, before it is named (syncs.h)
  uint16_t source = 0;        ///< the handle read under the same DOS name at the create, 0 for none
  bool has_source_time = false;
  struct timespec source_time = {};  ///< that file's modification time at its open
  std::string source_path;           ///< that file's host path
  /// Bytes 40h took that are not yet written to the host (see held_writes.cpp);
  /// the host's file position is where they go.
  std::vector<uint8_t> held;
  int64_t held_at = 0;         ///< the file offset of the first held byte
  int64_t reserved = 0;        ///< blocks may be allocated past the host's size up to this offset
  int64_t copied_size = -1;    ///< a copy's source size at its open, as far as blocks are allocated; -1 for none
  bool write_through = false;  ///< a reservation failed: every 40h writes to the host itself
  bool held_lost = false;      ///< held bytes could not be written: the close fails
  int64_t charged = 0;         ///< the bytes a disk of fixed free space counts against the file
  /// The part of the file last asked about for holes, [extent_from,
  /// extent_to), holds data or is a hole (holes.h): reads of a hole and the
  /// writes of a copy from it touch no disk.
  int64_t extent_from = 0, extent_to = 0;
  bool extent_data = false;
  /// A copy leaves its source's holes unwritten: the size it has once its last
  /// hole is counted, which its close gives it.
  int64_t size_due = 0;
};

/// A file a committed copy was made of, and the archive record (attributes.h)
/// of what the copy read: its modification time and size at the copy's create.
struct CopiedSource {
  std::string host_path;
  std::string record;
};

/// A directory whose new entry is not yet synced: held open as its file's
/// create reached it, and known by its identity, so that it waits once.
struct WaitingDirectory {
  std::shared_ptr<Beneath> place;
  uint64_t device = 0, inode = 0;
};

/// The host file that the DOS name of the last 3Ch stands for, when that is not
/// simply the entry the name shows: a create that kept its source's long host
/// name where another entry shows the name (a copy of "Annual Budget.docx" made
/// as ANNUAL~1.DOC beside "Annual Report.docx"), or one that wrote through a
/// symbolic link. Until the next listing or create, 4Eh of that very name,
/// 4300h, 4301h and 41h act on the file written (or on the read-only file of its
/// host name that was in the way), so that a copy's clean-up after a failed
/// write and its "protected, delete it?" never touch another entry and leave no
/// half-written file behind a link.
struct CreatedName {
  int drive = -1;
  std::string host_dir;
  std::string dos_name;
  std::string host_name;  ///< the entry of `host_dir` that leads to the file
  std::string real_path;  ///< the file written (links resolved), or the entry in the way
  uint64_t device = 0, inode = 0;
  /// The copy made under the name was discarded at its close, so the name means
  /// no file: 41h of it succeeds and touches nothing, the other calls find nothing.
  bool discarded = false;
};

/// Arms `fault` in its slot: due at the slot's `nth` call from now.
template <typename Fault>
void arm_fault(FaultSlot<Fault>& slot, const Fault& fault) {
  slot.at = fault.nth == 0 ? 0 : slot.calls + fault.nth;
  slot.armed = fault;
}

/// Counts a call in its slot; true when the armed fault is due at it (then counted as fired).
template <typename Fault>
bool fault_due(FaultSlot<Fault>& slot) {
  ++slot.calls;
  if (slot.at == 0 || slot.calls < slot.at || (slot.calls > slot.at && !slot.armed.persistent)) return false;
  ++slot.fired;
  return true;
}

/// The fault table of the host calls, as DosFaults is of the DOS calls: a
/// slot per kind and for `any` and `any_create`.
struct HostFaults {
  using Slot = FaultSlot<HostFault>;
  static constexpr int kSlots = static_cast<int>(HostCall::any_create) + 1;
  Slot slots[kSlots];
  DosCall fired_in[kSlots] = {};  ///< the DOS call in progress when each slot's last fault fired
  bool break_arrived = false;     ///< an `interrupt` fault fired: Ctrl-C is waiting
};

constexpr int kFirstFileHandle = 5;  ///< 0 to 4 are the standard handles

struct DosHost {
  HostCalls calls = system_host_calls();  ///< every host call of the layer goes through this table
  HostFaults host_faults;
  DosCall current_call = DosCall::kinds;  ///< the DOS call in progress (`kinds` before the first), for a failure's record
  /// Numbers the DOS calls and the other entries that look paths up (begin_call):
  /// what one of them checked once (a drive's root) it need not check again.
  uint32_t call_number = 0;
  std::string current_name;               ///< the DOS path that call named, or its handle's file name
  uint32_t keys_read = 0;                 ///< keys read by 08h
  HostFailure last_failure;
  int trace_fd = -1;  ///< BRIMSTAVE_TRACE's file, open for appending; -1 for none
  bool no_openat2 = false;  ///< the kernel has no openat2: entries are reached a component at a time
  bool no_getxattrat = false;  ///< the kernel has no getxattrat: reached entries' attributes are read through /proc
  /// The kernel links an unnamed file by its descriptor (AT_EMPTY_PATH) for
  /// privileged processes only (before Linux 6.10): it is linked through /proc.
  bool no_descriptor_link = false;
  DosHost() {
    names.calls = &calls;
    names.files = &files;
    names.host = this;
  }
  ~DosHost();
  DosHost(const DosHost&) = delete;  // the name tables point at `calls`
  DosHost& operator=(const DosHost&) = delete;
  uint8_t pending_scan = 0;   ///< scan code owed by 08h after it returned 0
  bool scan_pending = false;
  KeyPress waiting_key;       ///< a key that 0Bh took from the console, owed by the next 08h
  bool key_waiting = false;
  bool breaking = false;      ///< the program's Ctrl-C steps run: their calls do not look for Ctrl-C
  Drive drives[26];
  int default_drive = 2;
  std::string second_directory;  ///< DOS path of the second start directory; "" for none
  NameTables names;
  FindState find;
  std::vector<OpenFile> files;  ///< indexed by handle
  CreatedName created_name;     ///< empty `host_name` when there is none
  std::vector<uint8_t> spare_held;  ///< a closed file's buffer of held bytes, empty
  bool sync = true;  ///< a file's data reaches the disk before a step that would otherwise lose one (replace.h)
  /// The process's umask, read once at start: reading it sets it for a
  /// moment, which no other thread may see.
  mode_t umask = 022;
  /// The directories that named a committed file since the last 0Dh, each
  /// once, held as they were reached at its create (syncs.h).
  std::vector<WaitingDirectory> waiting_directories;
  /// The sources of committed copies whose archive bit 4301h has not cleared since.
  std::vector<CopiedSource> copied_sources;
  uint8_t prefix[256] = {};
  std::vector<uint8_t> environment;
  uint32_t data_paragraph = 0;
  uint32_t memory_top = 0;
  std::vector<std::string> host_environment;
  std::string shell_host;  ///< the host program COMSPEC names
  std::string comspec;     ///< COMSPEC's value
};

/// The file open under a handle; null for none.
OpenFile* open_file(DosHost& host, uint16_t handle);
/// A disk of fixed free space has `bytes` less left (more, when negative).
void charge_free_space(DosHost& host, int drive, int64_t bytes);
/// At a close: a copy that ends in a hole of its source gets its full size.
bool end_holes(DosHost& host, OpenFile& file);

/// 40h past a file's first 128 KiB, on a drive whose free space the layer does
/// not count: the bytes are held and go to the host in aligned 128 KiB writes,
/// into blocks allocated before the bytes are taken, so a disk that is full or
/// over its quota is still seen by the call whose bytes do not fit. The bytes
/// taken (`count`, or 0 when held bytes could not be written: the file is
/// spoiled); -1 when the call must write its bytes itself, held bytes already
/// written: below 128 KiB, or no blocks could be allocated (a full disk, where
/// the host's own write reports the bytes that fit).
int64_t hold_write(DosServices& dos, OpenFile& file, const void* buffer, size_t count);
/// Writes a file's held bytes and gives back the blocks allocated past its end.
/// False when held bytes could not be written (the file is spoiled).
bool write_held(DosServices& dos, OpenFile& file);
/// write_held for every other handle of the file `file` holds open, so that
/// a read or write of it meets the bytes already taken.
void write_held_of_same_file(DosServices& dos, const OpenFile& file);
/// write_held for every handle: at each call that is not a read or write.
void write_all_held(DosServices& dos);
/// At a close: the buffer of the held bytes serves the next file, so that
/// copying many files takes and touches no new memory for each.
void keep_held_buffer(DosHost& host, OpenFile& file);

/// Opens BRIMSTAVE_TRACE's file `path` ("" for none) for the failures' lines;
/// false with a message in `error` when it cannot be written.
bool open_trace(DosHost& host, const std::string& path, std::string& error);

/// Ends the program after Ctrl-C or a terminating signal, as DOS does: files the
/// layer created and still holds open are deleted, then the console ends the run.
[[noreturn]] void dos_break(DosServices& dos);
/// Looks for Ctrl-C at the start of a DOS call (and offers the console the screen).
void dos_check_break(DosServices& dos);
/// Offers the console the screen as dos_check_break does and says whether
/// Ctrl-C is waiting, ending nothing: work inside one call (a 56h that copies)
/// cleans up before it ends the program.
bool dos_break_pending(DosServices& dos);
/// A search of a whole directory, which may take long, is about to start: before
/// the first key wait (a second start directory), the screen drawn so far is shown first.
void dos_show_before_listing(DosServices& dos);
/// The door every call of the fault table passes at its entry: the Ctrl-C check,
/// then the call is counted and the table says what becomes of it (kNoFault: the call runs).
FaultEffect dos_enter(DosServices& dos, DosCall call);
/// Starts a new call's checks: the door does so, and so does every entry of the
/// layer that looks paths up outside the door.
void begin_call(DosHost& host);
/// The fault table's part of the door alone, for a step inside a call that is
/// counted under the kind of the DOS call that does such a step.
FaultEffect dos_fault(DosServices& dos, DosCall call);
