#pragma once
// Test helpers: programs on the headless console over real temporary trees,
// driven by scripted keys, and readers of the screens and records they leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless.h"
#include "platform/host_tools.h"

// ---- Host files (host_tree.cpp)

/// A temporary host directory that tests fill with real files; removed with
/// everything in it when the object goes.
struct HostTree {
  std::filesystem::path root;
  HostTree();
  ~HostTree();
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;
};

/// A local date and time for a file's modification stamp.
struct Stamp {
  int year = 1988, month = 3, day = 15, hour = 9, minute = 5;
};

/// Creates a file of `size` bytes (its parent directories as needed) stamped `when`.
void make_file(const HostTree& tree, const std::string& name, uint64_t size, Stamp when = {});
/// Creates a directory (and its parents) stamped `when`.
void make_directory_at(const HostTree& tree, const std::string& name, Stamp when = {});
/// Every entry below the tree's root, one line each in name order: a directory
/// as "name/", a link as "name -> target", a file with its size and a hash of
/// its bytes; entries with their DOS attributes (read-only, the stored value).
std::string tree_files(const HostTree& tree);
/// The same entries by name (a directory's ending in "/"), each as its line
/// goes on; the tree's own path in a file's bytes counts and hashes as
/// "<root>", so that two trees made alike compare equal.
std::map<std::string, std::string> tree_entries(const HostTree& tree);
/// Creates a file (its parent directories as needed) holding `content`.
void write_file(const HostTree& tree, const std::string& name, const std::string& content);
/// Bytes that differ from place to place, the same for the same size and variant.
std::string byte_pattern(size_t size, int variant = 1);
/// The bytes of a host file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);
/// The names a host directory holds, sorted.
std::vector<std::string> host_names_in(const std::filesystem::path& dir);
/// Creates a FIFO with no program at either end.
void make_fifo(const HostTree& tree, const std::string& name);
/// Stores a hex string of DOS attributes on a host entry, as Samba or another
/// program would (stored_dos_attrib, of platform/host_tools.h, reads it back).
void store_dos_attrib(const std::filesystem::path& path, const std::string& hex);

// ---- Host programs (programs.cpp)

/// A host program made in the test: a #!/bin/sh script, executable, that writes
/// argc=, one arg= per argument, pwd= and path= lines to record.txt in the
/// tree's root, then runs the shell commands `more`.
void make_host_program(const HostTree& tree, const std::string& name, const std::string& more = "");
/// The values of record.txt's lines KEY=value, joined by "|"; "" when there are none.
std::string recorded(const HostTree& tree, const std::string& key);

// ---- Machines (machines.cpp)

/// One program and the headless console it runs on.
struct Machine {
  HeadlessConsole console;
  Program program;
};

/// How a machine with one drive is set up: drive C is the tree's root.
struct RunSetup {
  std::string start = "";          ///< start directory below the root ("" for the root)
  std::string second = "";         ///< host directory for the right window at start ("" for none)
  uint32_t memory_bytes = 589824;  ///< DOS memory left after loading
  uint32_t cluster = 2048;         ///< bytes per cluster of drive C
  uint64_t free_bytes = 4 * 1024 * 1024;  ///< free space of drive C, which its writes use up
  std::string label = "";          ///< volume label of drive C, "" for none
  std::string command_tail = "";   ///< as DOS builds it, e.g. " m"
  bool monochrome_adapter = false; ///< the equipment word reports a monochrome adapter
  bool readonly = false;           ///< drive C refuses every change, as a write-protected disk
  std::vector<std::string> host_environment = {};  ///< NAME=value strings the program finds on the host
  bool host_free = false;  ///< drive C has the host's free space, not `free_bytes`, as drives have by default
};

/// No drives; the pool (of `pool_bytes`), the transfer area and the keyboard are
/// ready: for tests of the screen, the dialogue and the records.
std::unique_ptr<Machine> bare_machine(uint32_t pool_bytes = 55768);
/// A bare machine with the screen as the first screen opens it (windows 1, 2 and
/// 3, blank) and the command labels filled; nothing drawn in the windows.
std::unique_ptr<Machine> screen_machine(bool colour = true);
/// A screen machine with the window and disk records in the pool, window 1
/// current and no window listing anything yet.
std::unique_ptr<Machine> window_machine(bool colour = true);
/// Drive C over `tree` as `setup` says; nothing of the program has run.
std::unique_ptr<Machine> program_machine(const HostTree& tree, const RunSetup& setup = {});
/// One drive per (letter, tree), the tree's root as the drive's root, started in
/// the host directory `start`; nothing of the program has run.
std::unique_ptr<Machine> machine_with_drives(std::initializer_list<std::pair<char, const HostTree*>> drives,
                                             const std::filesystem::path& start);
/// One drive per mount, started in the host directory `start`; nothing of the program has run.
std::unique_ptr<Machine> machine_with_mounts(const std::vector<DriveMount>& mounts, const std::filesystem::path& start);
/// A drive mount over a tree's root; cluster 0 is the host's, free space -1 the host's.
DriveMount tree_mount(char letter, const HostTree& tree, uint32_t cluster = 0, int64_t free_bytes = -1);
/// Gives a machine's program the pool (of `pool_bytes`, growing up to
/// `pool_limit` when that is larger), transfer area, screen and records as
/// window_machine leaves them (in colour): for tests of single operations over
/// real directories.
void prepare_records(Machine& machine, uint32_t pool_bytes = 55768, uint32_t pool_limit = 0);
/// A program machine prepared so (prepare_records).
std::unique_ptr<Machine> drive_machine(const HostTree& tree, const RunSetup& setup = {}, uint32_t pool_bytes = 55768);

// ---- Records (entries.cpp)

/// A DOS date and time as find results and entries hold them.
constexpr uint16_t dos_date(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t dos_time(int hour, int minute) { return static_cast<uint16_t>((hour << 11) | (minute << 5)); }
/// An entry as the scan would fill it, outside the pool.
DirEntry make_entry(const char* name, const char* extension, uint8_t attribute, uint64_t size,
                    uint16_t date = dos_date(1988, 3, 15), uint16_t time = dos_time(9, 5));
/// Puts the current window's cursor on its entry NAME or NAME.EXT (a test
/// failure when it has none), on the row of its index as far as the page allows.
void cursor_to(Program& program, const std::string& name);
/// Gives window w a listing of n made-up files F0001.DAT, F0002.DAT, ... of
/// `size` bytes each on drive C (2,048-byte clusters unless the test sets its
/// DiskSpace), date and time 0, the cursor on entry 1 at row 0; nothing is drawn.
void give_listing(Program& program, int w, int n, uint64_t size = 100);

// ---- Running keys (runs.cpp)

/// One step of a key script: a KeyCode, or a text typed character by character
/// ("\r" in it is Enter).
struct ScriptItem {
  int key = 0;
  std::string text;
  ScriptItem(int code) : key(code) {}
  ScriptItem(const char* typed) : text(typed) {}
};
/// The KeyCodes of a script, in order.
std::vector<int> key_script(std::initializer_list<ScriptItem> items);
/// The Down keys that bring the cursor from entry 1 to entry `index`, then `then`.
std::vector<int> at_entry(int index, std::vector<int> then);
/// The machine's syncs wait for the disk, as the program's do (the test
/// machines' do not); with `sync` false it makes none, as with --no-sync.
void sync_as_the_program(Machine& machine, bool sync);
/// Queues the keys and runs the whole program (start-up to Quit) on a program or
/// drives machine; returns its exit code (130 when the keys ran out before Quit).
int run_keys(Machine& machine, const std::vector<int>& keys, const MemoryOptions& memory = {});

// ---- Reading results: a run's state (runs.cpp), screens and their cells (screen_checks.cpp)

/// The screen as it stood when the program last waited for a key.
const Snapshot& last_screen(const Machine& machine);
/// The screen as the program has it now, which may have changed since its last key wait.
Snapshot screen_now(const Machine& machine);
/// Index of the first screen (from `from` on) whose row `row` holds `text`; -1 when none does.
int find_screen(const Machine& machine, int row, const std::string& text, int from = 0);
/// The DOS current drive and directory, as "C:\WORK" (the root as "C:\").
std::string dos_current_path(Machine& machine);
/// Characters of a screen row from column `left` to `right`, as raw code-page bytes.
std::string row_text(const Video& video, int row, int left = 0, int right = 79);
std::string row_text(const Snapshot& snapshot, int row, int left = 0, int right = 79);
/// Success when `text` stands at row, column and, unless attr is -1, every one of its cells has attribute attr.
testing::AssertionResult shows(const Snapshot& screen, int row, int column, const std::string& text, int attr = -1);
testing::AssertionResult shows(const Video& screen, int row, int column, const std::string& text, int attr = -1);
/// Cells whose character or attribute differ between two screens.
int changed_cells(const Snapshot& before, const Snapshot& after);
int changed_cells(const Video& before, const Video& after);
/// The rows in which two screens differ, as numbers joined by blanks ("6 20 22").
std::string changed_rows(const Snapshot& before, const Snapshot& after);
/// Success when two screens agree in every cell and in the cursor position.
testing::AssertionResult same_screen(const Snapshot& before, const Snapshot& after);
/// The entries a directory window (1 left, 2 right) lists on a screen, as NAME or
/// NAME.EXT joined by blanks, from `first_row` down to the first empty entry row.
std::string listed_names(const Snapshot& screen, int window, int first_row = 2);
/// Names joined by blanks (as entry_names and listed_names give them), sorted:
/// files made within one tick of the clock share their birth time, and DOS
/// lists those by host name.
std::string sorted_names(const std::string& names);
/// The entries of a table, as NAME or NAME.EXT joined by blanks, in table order;
/// only those whose display attribute is `attribute` unless it is -1.
std::string entry_names(Program& program, PoolRef table, int attribute = -1);

// ---- Dumps (dumps.cpp)

/// What a dump showed: the dump area of every screen that waited for a key
/// while the dump screen was up, each row without its trailing blanks and the
/// empty rows at the bottom left out, and row 24 of the last of them.
struct DumpSeen {
  std::vector<std::vector<std::string>> pages;
  std::string message;  ///< from column 1, trailing blanks left out
};
/// The dump screens of a run, in order.
DumpSeen dump_seen(const Machine& machine);
/// A run that views one file: drive C's root holds only F.TXT with `content`,
/// the program starts there (the cursor on F.TXT) and runs `keys`, then Q.
/// The keys of a dump: V, T or H, then one key for each page (the paging key,
/// and on the last page the key after its message).
struct ViewRun {
  HostTree tree;
  std::unique_ptr<Machine> machine;
  int status = -1;  ///< the run's exit code: 0 when Q ended it
  DumpSeen seen;
  ViewRun(const std::string& content, std::vector<int> keys);
};
/// Lines of text of many lengths (up to 76 characters), each ended by CR LF,
/// `bytes` bytes in all (the last line cut there).
std::string text_lines(size_t bytes);
/// A message followed by "  Press any key to continue", as the message row shows it (trailing blanks cut).
std::string waiting(const std::string& message);
