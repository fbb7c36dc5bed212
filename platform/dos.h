#pragma once
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"

/// One drive of the emulated machine: a host directory shown as a DOS drive.
struct DriveMount {
  char letter = 'C';         ///< A to Z
  std::string host_dir;      ///< absolute host directory that is the drive's root
  std::string label;         ///< volume label (upper case, up to 11 characters); empty for none
  uint32_t cluster = 0;      ///< bytes per cluster reported by 36h; 0 for the host's fragment size
  bool fixed_free = false;   ///< true when `free_bytes` fixes the free space
  uint64_t free_bytes = 0;   ///< free space reported by 36h and enforced on writes
  bool readonly = false;     ///< every change fails as on a write-protected disk
};

/// How the DOS layer maps the machine: the drives and the start directory.
struct DosConfig {
  std::vector<DriveMount> drives;  ///< empty: C: is the host root "/"
  std::string host_start_dir;      ///< the host's current directory at start, or the start directory given
  std::string host_second_dir;     ///< a directory for the right window at start; "" for none
  uint32_t memory_bytes = 589824;  ///< DOS memory left to the program after loading (the data area counts from its first byte)
  std::vector<std::string> host_environment;  ///< NAME=value strings of the host
  /// A file's data reaches the disk before the step that would otherwise lose
  /// it: a replace's rename, a move's removal of its source, Backup's clearing
  /// of an archive bit. False for scratch space, where speed counts more.
  bool sync = true;
};

/// The result of 36h, get free disk space. Counts are full width: host disks pass 16 bits.
struct DiskFree {
  uint32_t sectors_per_cluster = 0;  ///< AX
  uint64_t free_clusters = 0;        ///< BX
  uint32_t bytes_per_sector = 0;     ///< CX
  uint64_t total_clusters = 0;       ///< DX
};

/// The parameter block of 4B00h, load and execute.
struct ExecBlock {
  const uint8_t* environment = nullptr;  ///< NUL-terminated strings ended by an empty one
  const uint8_t* command_tail = nullptr; ///< count byte, characters, carriage return
  const uint8_t* fcb1 = nullptr;         ///< 16 bytes
  const uint8_t* fcb2 = nullptr;         ///< 16 bytes
};

/// Offsets in the transfer area of a find result (4Eh/4Fh). DOS fills 43 bytes;
/// the high half of the size follows them, since host files pass 4 GiB.
constexpr int kFindAttribute = 0x15;
constexpr int kFindTime = 0x16;
constexpr int kFindDate = 0x18;
constexpr int kFindSize = 0x1A;
constexpr int kFindName = 0x1E;
constexpr int kFindSizeHigh = 0x2B;
constexpr int kTransferAreaSize = 128;

/// The fields of a DOS date and time as the directory packs them: the year
/// from 1980 in the date's top 7 bits, month and day below; hours, minutes
/// and two-second steps in the time.
struct DosStampFields {
  int year, month, day, hour, minute, second;
};
constexpr DosStampFields dos_stamp_fields(uint16_t date, uint16_t time) {
  return {1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2};
}

/// DOS attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct DosHost;  // the host side, private to the platform layer

/// The kinds of DOS call, named after their function numbers. Every call of the
/// layer passes the fault door at its entry under its kind; a call added later
/// joins with one line here and one `dos_enter` at its entry.
enum class DosCall : uint8_t {
  fcb_find_first,     ///< 11h: a fault reports no label
  current_drive,      ///< 19h: a fault reports drive 26, past Z, which every later call refuses
  select_drive,       ///< 0Eh: a fault leaves the default drive as it was
  disk_free,          ///< 36h
  make_directory,     ///< 39h
  remove_directory,   ///< 3Ah
  change_directory,   ///< 3Bh
  create,             ///< 3Ch: a fault creates nothing; also a 56h across file systems making its target
  open,               ///< 3Dh
  close,              ///< 3Eh: a fault still releases the handle, as DOS does; also that 56h closing its target
  read,               ///< 3Fh on a file; also each block that 56h reads
  write,              ///< 40h on a file; also each block that 56h writes (any fault fails it)
  delete_file,        ///< 41h; also that 56h removing its source once the target is complete
  get_attributes,     ///< 4300h
  set_attributes,     ///< 4301h
  current_directory,  ///< 47h
  resize_memory,      ///< 4Ah
  execute,            ///< 4B00h: a fault starts nothing
  host_program,       ///< no DOS function: whether a file is a host program (dos_is_host_program); a fault says no
  find_first,         ///< 4Eh
  find_next,          ///< 4Fh
  rename,             ///< 56h (within a drive whose directories lie on two host file systems it copies, see dos_rename)
  set_file_time,      ///< 5701h
  standard_handle,    ///< 3Fh and 40h on the standard handles 0 to 4 (the console's, not files)
  held_write,         ///< no DOS function: one host write of bytes 40h held (see hold_write); a fault fails it as an I/O error does
  commit,             ///< 68h: a fault commits nothing, and the file's close then fails
  disk_reset,         ///< 0Dh: a fault syncs nothing and fails it; the directories that waited wait no more
  kinds               ///< the number of kinds; not a call
};
constexpr int kDosCallKinds = static_cast<int>(DosCall::kinds);

/// The kinds of host call that the layer's table of host calls counts (see
/// platform/dos/host_calls.h): the calls that open, make, change or remove
/// host entries, and close. Calls that only look (stat, reading a link or an
/// attribute, listing a directory) are not counted.
enum class HostCall : uint8_t {
  open,              ///< openat of an existing file or directory
  create,            ///< openat with O_CREAT, or a named temporary
  unnamed_create,    ///< openat with O_TMPFILE
  link,              ///< linkat
  rename,            ///< renameat2
  unlink,            ///< unlinkat of a file or link
  remove_directory,  ///< unlinkat with AT_REMOVEDIR
  make_directory,    ///< mkdirat
  symlink,           ///< symlinkat
  set_mode,          ///< fchmod, fchmodat
  set_owner,         ///< fchown, fchownat
  set_times,         ///< futimens, utimensat
  xattr,             ///< the extended attribute calls that set, remove or copy
  allocate,          ///< fallocate
  truncate,          ///< ftruncate
  sync,              ///< fsync, fdatasync
  close,             ///< close
  kinds,             ///< the number of kinds; not a call
  any,               ///< in a HostFault and the counts: every kind
  any_create,        ///< in a HostFault and the counts: every call that makes an entry (create, unnamed create,
                     ///< link, make directory, symlink)
};
constexpr int kHostCallKinds = static_cast<int>(HostCall::kinds);

/// What the door makes of one call; 0 (false) when the call runs.
enum FaultEffect : uint8_t {
  kNoFault = 0,
  kFaultFail,   ///< the call fails (carry set) without touching anything
  kFaultShort,  ///< 3Fh and 40h move half the bytes asked (rounded down) and succeed
};

/// A fault to inject: the `nth` call of a kind counted from now (1 is the next)
/// fails, or moves half its bytes; a persistent one hits every later call too.
/// A test writes, for example, that the third write from now moves half:
///   dos_inject_fault(program.dos, {.call = DosCall::write, .nth = 3, .short_move = true});
struct DosFault {
  DosCall call = DosCall::create;
  uint32_t nth = 1;
  bool persistent = false;
  bool short_move = false;  ///< only 3Fh and 40h move bytes; other kinds then just fail
};

/// One kind's line of a fault table: the calls so far, the faults fired and
/// the one fault armed, due at call number `at` (0 for none).
template <typename Fault>
struct FaultSlot {
  uint32_t calls = 0;
  uint32_t fired = 0;
  uint32_t at = 0;
  Fault armed;
};

/// The fault table of the DOS calls, a slot per kind.
struct DosFaults {
  using Slot = FaultSlot<DosFault>;
  Slot slots[kDosCallKinds];
  /// Every 56h into another directory takes the way of a move between two host
  /// file systems, as if each directory lay on one of its own: tests reach that
  /// way, and fail its steps, without mounting one.
  bool split_file_systems = false;
};

/// A fault of the host calls under the DOS calls: the `nth` call of a kind
/// counted from now (1 is the next) fails with `error` as the host's errno
/// (a failing close still closes), or, with `interrupt`, Ctrl-C arrives while
/// it is made: the call goes through and the layer sees the Ctrl-C where it
/// next looks for one. A persistent fault hits every later call too. A full
/// inode table, for example:
///   dos_inject_host_fault(program.dos, {.call = HostCall::any_create, .error = ENOSPC, .persistent = true});
struct HostFault {
  HostCall call = HostCall::any;
  uint32_t nth = 1;
  int error = EIO;
  bool persistent = false;
  bool interrupt = false;
};

/// Why the last host call that failed failed, kept for the user where the
/// screen's texts stay DOS's: the DOS call it was made for, the host call and
/// the host's errno, and when, counted in the keys the program had read.
struct HostFailure {
  bool happened = false;  ///< false until a host call fails
  DosCall dos_call = DosCall::kinds;  ///< `kinds` when it was made at start, outside every DOS call
  std::string host_call;  ///< "openat", "renameat2", ...
  std::string dos_name;   ///< the DOS path the DOS call named (the name of a handle's file); "" for none
  std::string host_path;  ///< the host path the call reached ("from -> to" for a link or rename)
  int error = 0;          ///< the host's errno
  uint32_t keys_read = 0; ///< keys the program had read (08h) when it failed; see dos_keys_read
};

/// The one door to DOS. Every call below is one DOS function; each reports
/// failure by its result (the carry flag). Paths are DOS paths in the PC code
/// page; the host behind them is invisible to the caller. Every call first looks
/// for Ctrl-C and ends the program there, as DOS does with BREAK ON, then passes
/// the fault table (`dos_enter`).
struct DosServices {
  std::unique_ptr<DosHost> host;
  Console* console = nullptr;
  const Video* video = nullptr;      ///< the screen the console shows while a key is awaited
  uint8_t* transfer_area = nullptr;  ///< registered by 1Ah
  DosFaults faults;
  uint32_t memory_bytes = 589824;    ///< DOS memory left after loading, to the byte (the prefix holds it in paragraphs); set by dos_start
  /// Told, block by block, how far a 56h has come that copies a file between two
  /// host file systems of its drive: the bytes copied and the file's size. Set
  /// by the program logic around its rename; empty for none.
  std::function<void(uint64_t copied, uint64_t size)> rename_progress;
  /// The program's Ctrl-C steps (DOS's INT 23h): called once when Ctrl-C or a
  /// terminating signal ends the program, before the files it is writing are
  /// dropped; its DOS calls run without looking for Ctrl-C again. Set by the
  /// program logic for the duration of a command; empty for none.
  std::function<void()> break_steps;
  /// Published by the program logic: the DOS full name of the entry under the
  /// current window's cursor, false when there is none. Read only while a key
  /// is awaited, for the console's host line.
  std::function<bool(std::string& name)> cursor_focus;
  DosServices();
  ~DosServices();
  DosServices(DosServices&&) noexcept;
  DosServices& operator=(DosServices&&) noexcept;
};

/// Connects the services to the console they talk through and the screen it shows.
void dos_connect(DosServices& dos, Console& console, const Video& video);
/// Readies the console for the first screen (Console::open_screen); true without one.
bool dos_open_screen(DosServices& dos);
/// Connects the services (dos_connect) and sets up the machine: drives, current
/// directories, environment, program prefix. False with a message in `error`
/// when the configuration cannot be used.
bool dos_start(DosServices& dos, const DosConfig& config, Console& console, const Video& video, std::string& error);

/// Arms a fault for its kind, in place of any armed before; the counts stay.
void dos_inject_fault(DosServices& dos, const DosFault& fault);
/// Arms a host call fault for its kind, in place of any armed before; the counts stay.
void dos_inject_host_fault(DosServices& dos, const HostFault& fault);
/// Disarms every fault, of DOS calls and host calls, and forgets a Ctrl-C a
/// host call fault brought that was not yet seen; the counts stay.
void dos_clear_faults(DosServices& dos);
/// Calls of a kind so far, and faults the table fired on them.
uint32_t dos_calls(const DosServices& dos, DosCall call);
uint32_t dos_faults_fired(const DosServices& dos, DosCall call);
/// Host calls of a kind so far (HostCall::any: of every kind), and faults fired on them.
uint32_t dos_host_calls(const DosServices& dos, HostCall call);
uint32_t dos_host_faults_fired(const DosServices& dos, HostCall call);
/// The DOS call in which the last fault of a host call kind fired.
DosCall dos_host_fault_dos_call(const DosServices& dos, HostCall call);

/// The last host call that failed (HostFailure::happened false while none has).
/// With BRIMSTAVE_TRACE=FILE in the host environment at start, each failure
/// also appends one line to FILE (see README).
const HostFailure& dos_last_host_failure(const DosServices& dos);
/// Keys the program has read (08h) since start: a HostFailure's `keys_read`
/// against it tells how many keys ago the failure was.
uint32_t dos_keys_read(const DosServices& dos);
/// The DOS call's function and name, as a failure is told: "3Ch create".
const char* dos_call_name(DosCall call);

/// Parses the value of a --drive option: L=DIR[,label=NAME][,cluster=BYTES][,free=BYTES][,readonly].
bool parse_drive_option(const std::string& text, DriveMount& mount, std::string& error);

/// The program segment prefix that DOS built for the program (256 bytes): top of
/// memory at offset 2, environment segment at 2Ch, FCBs at 5Ch and 6Ch, command tail at 80h.
const uint8_t* dos_program_prefix(const DosServices& dos);
/// The full DOS path ("D:\SRC\") of the directory given for the right window
/// at start, placed on the drives as the start directory is; "" for none.
const char* dos_second_directory(const DosServices& dos);
/// The environment block: NUL-terminated strings, ended by an empty one; COMSPEC first.
const std::vector<uint8_t>& dos_environment(const DosServices& dos);
/// Sets the command tail of the prefix (at most 126 characters are kept).
void dos_set_command_tail(DosServices& dos, const std::string& tail);
/// The data area's first paragraph, as the loader placed it.
uint32_t dos_data_paragraph(const DosServices& dos);
/// The top-of-memory paragraph at full width (the prefix word at offset 2 holds
/// its low 16 bits; a full megabyte above the data area passes them).
uint32_t dos_memory_top(const DosServices& dos);
/// The host path of an existing entry named by a DOS path, for the host side of
/// the program (not a DOS call); false when the path does not resolve.
bool dos_host_path(DosServices& dos, const char* path, std::string& host_path);
/// What the host knows of an entry beyond DOS, in the PC code page, for Info.
struct EntryFacts {
  /// The host path, for a link " -> " and its target; characters the code
  /// page lacks and control characters as \xNN escapes; cut at its left
  /// behind "..." to the columns asked.
  std::string name;
  /// Size in bytes, permission bits, owner:group and modification time:
  /// "12,345 -rw-r--r-- ann:ann 2026-12-22 10:11:12".
  std::string details;
};
/// No DOS call: the host's facts of an existing entry named by a DOS path (a
/// link's own, not its target's); false when the path does not resolve.
bool dos_host_facts(DosServices& dos, const char* path, int columns, EntryFacts& facts);
/// No DOS call: the host name of an existing entry named by a DOS path, as
/// the code page writes it in capitals (dos_capitals), a character it lacks as
/// "_"; false when the path does not resolve or names a root.
bool dos_host_name_capitals(DosServices& dos, const char* path, std::string& name);
/// No DOS call: a text of the code page in capitals as DOS capitalizes names
/// (a to z, and the accented letters that have a capital).
std::string dos_capitals(const char* text);
/// Fills the host side of a configuration: the current directory and the environment.
void dos_config_from_host(DosConfig& config);

uint8_t dos_read_key(DosServices& dos);                        ///< 08h: 0 announces a scan code on the next read
bool dos_key_waiting(DosServices& dos);                        ///< 0Bh: true (AL = FFh) when a typed key waits; 08h then reads it at once
/// 08h at a line prompt, where text pasted into the terminal counts as typed:
/// the next key whole in `key` (a character, or 0 and the scan code of an
/// extended key), or, when text was pasted, key {0, 0} and the paste's
/// code-page characters in `pasted`, as many as fit in `room` bytes with their
/// NUL (the console's wait_line_key says which characters). Elsewhere 08h drops pastes.
void dos_read_line_key(DosServices& dos, KeyPress& key, char* pasted, size_t room);
void dos_write_char(DosServices& dos, uint8_t ch);             ///< 02h
void dos_select_drive(DosServices& dos, uint8_t drive);        ///< 0Eh: 0 for A
uint8_t dos_current_drive(DosServices& dos);                   ///< 19h: 0 for A
uint8_t dos_fcb_find_first(DosServices& dos, const uint8_t* extended_fcb);  ///< 11h: 0 when found
void dos_set_transfer_area(DosServices& dos, uint8_t* area);   ///< 1Ah
bool dos_disk_free(DosServices& dos, uint8_t drive, DiskFree& result);  ///< 36h: 0 default, 1 for A; false is AX=FFFFh
bool dos_make_directory(DosServices& dos, const char* path);   ///< 39h
bool dos_remove_directory(DosServices& dos, const char* path); ///< 3Ah
/// 3Bh. With `even_if_gone`, a full path ("C:\WORK\SUB") whose directory can no
/// longer be entered still becomes its drive's current directory, as a current
/// directory that another program removed stays current: relative names on that
/// drive then fail instead of meaning the directory current before. The call
/// still reports false then.
bool dos_change_directory(DosServices& dos, const char* path, bool even_if_gone = false);
bool dos_create(DosServices& dos, const char* path, uint8_t attributes, uint16_t& handle);  ///< 3Ch
bool dos_open(DosServices& dos, const char* path, uint8_t mode, uint16_t& handle);          ///< 3Dh
bool dos_close(DosServices& dos, uint16_t handle);             ///< 3Eh
/// 68h, commit file: the file's bytes reach the disk by its close, and a file
/// 3Ch made gets its name only once they are there (until then it has none a
/// power cut could leave); the directory entry of that name waits for the next
/// 0Dh. A 68h that fails (or a sync that fails at the close) fails the close:
/// nothing is named. With --no-sync it does nothing.
bool dos_commit(DosServices& dos, uint16_t handle);
/// 0Dh, disk reset: every directory that named a committed file since the last
/// 0Dh reaches the disk, each once, so that the names are there too. DOS reports
/// nothing; here false when one could not be synced (its names may not be on
/// disk yet). No directory waits afterwards either way.
bool dos_disk_reset(DosServices& dos);
bool dos_read(DosServices& dos, uint16_t handle, void* buffer, uint16_t count, uint16_t& moved);         ///< 3Fh
bool dos_write(DosServices& dos, uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved);  ///< 40h
bool dos_delete(DosServices& dos, const char* path);           ///< 41h
bool dos_get_attributes(DosServices& dos, const char* path, uint8_t& attributes);  ///< 4300h
bool dos_set_attributes(DosServices& dos, const char* path, uint8_t attributes);   ///< 4301h (masked with 27h)
bool dos_current_directory(DosServices& dos, uint8_t drive, char* buffer64);       ///< 47h: 0 default, 1 for A
bool dos_resize_memory(DosServices& dos, uint32_t paragraphs); ///< 4Ah: the block then ends at paragraph `paragraphs`; false past the top of memory
/// 4B00h: returns when the child has ended; false when it could not start, after
/// the host's reason ("cannot run C:\TOOL: Permission denied") on the console.
bool dos_execute(DosServices& dos, const char* program, const ExecBlock& block);
/// No DOS function: true when `path` names a regular file that the host lets
/// this user execute, a program whatever its extension.
bool dos_is_host_program(DosServices& dos, const char* path);
bool dos_find_first(DosServices& dos, const char* pattern, uint16_t mask);         ///< 4Eh
bool dos_find_next(DosServices& dos);                          ///< 4Fh
/// 56h: never over an existing name. Between two host file systems of one drive
/// the layer moves a file itself: copied whole under the new name, created
/// exclusively, with its times, permission bits, owner and group where
/// permitted and its extended attributes (the DOS attributes, the archive
/// stamp), then the source removed; any failure removes the copy and leaves the
/// source whole. A link is made again as the link; other kinds are refused.
bool dos_rename(DosServices& dos, const char* old_path, const char* new_path);
bool dos_set_file_time(DosServices& dos, uint16_t handle, uint16_t time, uint16_t date);  ///< 5701h
