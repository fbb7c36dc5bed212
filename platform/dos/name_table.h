#pragma once
// The DOS names of one host directory: every entry's 8.3 name or alias, in
// the order the entries were created, kept stable for the whole run.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/host_calls.h"

struct DosHost;

/// What one look at a host entry (its links not followed) tells a listing.
struct HostFacts {
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  uint64_t device = 0;
  uint32_t mode = 0;
  uint32_t mtime_nsec = 0;
};

/// A name held in a table's arena: a view of its bytes (a NUL follows them, so
/// data() is a C string) that gives a string where one is needed.
struct NameText : std::string_view {
  using std::string_view::basic_string_view;
  NameText(std::string_view text) : std::string_view(text) {}
  operator std::string() const { return std::string(data(), size()); }
};
std::string operator+(const NameText& text, const char* tail);
std::string operator+(std::string head, const NameText& text);

/// The bytes of a table's names, each kept once, in blocks that never move.
struct NameArena {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t block_size = 0;  ///< of the last block
  size_t used = 0;        ///< bytes used in the last block
  size_t held = 0;        ///< bytes of every name kept, those given up included
};

/// Where a name is kept in its table's arena: the block's number above
/// kPlaceBits, the place in the block below them (a name is one path
/// component, far shorter than a block). kNoName for none.
using NamePlace = uint32_t;
constexpr int kPlaceBits = 18;
constexpr NamePlace kNoName = UINT32_MAX;

struct NameEntry {
  NamePlace host_at = kNoName;  ///< the host name; none for an entry given up (out of both indexes)
  NamePlace dos_at = kNoName;   ///< its DOS name in the PC code page (NAME.EXT, no trailing dot); none until given
  int64_t birth_sec = 0;  ///< creation time; 0 where the file system keeps none
  uint32_t birth_nsec = 0;
  /// The host name is not there any more: its DOS name stays reserved for it,
  /// so that a stale listing's name finds nothing rather than another
  /// program's newcomer, and the host name gets it back when it returns.
  bool gone = false;
  bool listed = false;  ///< in the last complete listing of its directory
};

/// The name kept at `place` (empty for kNoName).
NameText name_at(const NameArena& arena, NamePlace place);

/// An index of a table's entries by one of their names: open addressing with
/// linear probing, each slot the name's hash and the entry's number.
struct NameIndex {
  using Slot = std::pair<uint32_t, uint32_t>;
  static constexpr uint32_t kEmpty = UINT32_MAX;  ///< the entry number of an empty slot
  const std::vector<NameEntry>* entries;
  const NameArena* arena;
  NamePlace NameEntry::*name;
  std::vector<Slot> slots;  ///< at most three quarters used
  size_t count = 0;
  /// The slot of the entry of that name; end() when there is none.
  const Slot* find(std::string_view key) const;
  const Slot* end() const { return nullptr; }
};

struct NameTable {
  NameTable() = default;
  NameTable(const NameTable&) = delete;  // the indexes point at `entries`
  NameTable& operator=(const NameTable&) = delete;
  std::vector<NameEntry> entries;  ///< in creation order, ties by host name, after a reading
  NameArena arena;
  NameIndex by_dos{&entries, &arena, &NameEntry::dos_at, {}};    ///< every DOS name given, reserved ones too
  NameIndex by_host{&entries, &arena, &NameEntry::host_at, {}};  ///< every host name, gone ones too
  /// By entry, what the latest reading's look found (mode 0: not looked at),
  /// so that a listing of that very reading needs no look of its own.
  std::vector<HostFacts> facts;
  int64_t mtime_sec = -1;  ///< the directory's modification time when the table was last current; -1 before the first reading
  int64_t mtime_nsec = 0;
  uint32_t readings = 0;   ///< the times the directory was read
};

/// Entry `entry` of `table`: its host name (empty for an entry given up).
inline NameText host_of(const NameTable& table, const NameEntry& entry) { return name_at(table.arena, entry.host_at); }
/// Entry `entry` of `table`: its DOS name (empty until it is given).
inline NameText dos_of(const NameTable& table, const NameEntry& entry) { return name_at(table.arena, entry.dos_at); }

/// The names of one entry as a look-up finds them, views into its table's
/// arena until the table is read again; both empty when there is none.
struct EntryNames {
  NameText host;
  NameText dos;
};

struct OpenFile;

/// What the look-ups of one run over many files have checked, trusted without
/// a look for the rest of the run: each directory whose table was found
/// current (or read), each chain of directories a DOS path was walked along.
/// A run is a command that looks at the keyboard between its files (0Bh); it
/// ends where anything may have changed unseen: at a key wait (the user may
/// act meanwhile), when a program the layer ran has ended, at a listing (which
/// reads its directory, and the way to it, fresh). The layer's own changes
/// keep the tables in place, so they stay trusted; a directory or link it
/// renames or removes may lie on a chain, so then everything checked by path
/// is looked at again. Outside a run every look-up looks, as single calls need.
struct CheckedLookups {
  bool in_run = false;
  std::unordered_map<std::string, NameTable*> tables;   ///< by host directory
  std::unordered_map<std::string, std::string> chains;  ///< host directory, by drive letter and DOS path ("C:\SRC")
};

/// The tables of every host directory seen, keyed by device and inode, so that
/// two paths to one directory share its aliases.
struct NameTables {
  std::unordered_map<std::string, NameTable> by_directory;
  /// The tables of the last eight directories listed whole, the latest last. A
  /// DOS name stays reserved for its gone host name only while a listing can
  /// still name it: in the last complete listing of one of these, or the name
  /// of an open handle (a create not yet closed among them); other
  /// reservations are given back, so that churn in a shown directory takes no
  /// more memory as it goes on.
  std::vector<NameTable*> recent;
  const std::vector<OpenFile>* files = nullptr;  ///< the machine's handles, for the names they hold
  /// False: the layer's own changes are left to the next reading, as another
  /// program's are (what the tables kept in place are held against).
  bool keep_own_changes = true;
  const HostCalls* calls = &system_host_calls();  ///< the machine's table of host calls
  /// The machine whose drives hold the directories: each is read through a
  /// descriptor reached beneath its drive's root. Null for tables used on
  /// their own, which open a directory by its path.
  DosHost* host = nullptr;
  CheckedLookups checked;
};

/// 0Bh: the command is a run over many files (see CheckedLookups).
void begin_run(NameTables& tables);
/// The run is over: what it checked is looked at again.
void end_run(NameTables& tables);
/// The layer renamed or removed a directory or a link: what the run checked by
/// path is looked at again, the run goes on.
void forget_checked(NameTables& tables);
/// The table of host directory `dir` that this run found current; null when it
/// has not, or outside a run.
NameTable* trusted_table(NameTables& tables, const std::string& dir);
/// Table `table` of host directory `dir` is current: in a run, trusted from now on.
void trust_table(NameTables& tables, const std::string& dir, NameTable& table);

/// Looks at entry `name` of the directory open as `dir_fd` (links not followed)
/// with one statx: its facts and, where the file system keeps it, its creation
/// time (else 0). False when it cannot be looked at; errno says why.
bool look_at_entry(const HostCalls& calls, int dir_fd, const char* name, HostFacts& facts, int64_t& birth_sec,
                   uint32_t& birth_nsec);
/// The table of host directory `dir`, read again when `fresh` is set or the
/// directory changed since the table was last current; null when it cannot be read.
NameTable* directory_names(NameTables& tables, const std::string& dir, bool fresh);
/// The names of the entry of a DOS name in host directory `dir` (case-blind);
/// empty when there is none. A table that is current is not read again for a miss.
EntryNames find_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name);
/// The DOS name of host entry `host` in host directory `dir`; empty when there is none.
/// In a directory not read yet, a name that is its own 8.3 form is found without
/// listing the directory where no other spelling of that form comes before it.
std::string dos_name_of(NameTables& tables, const std::string& dir, const std::string& host);
/// The DOS name of the one entry of host directory `dir` whose host name, upper
/// case in the PC code page, is `typed` (a name typed as the host spells it, as
/// DOS upper-cases it); empty when no entry or several match.
std::string dos_name_of_typed_host_name(NameTables& tables, const std::string& dir, const std::string& typed);
/// Gives a reserved DOS name of host directory `dir` free again: the layer is about
/// to make an entry under that very name, as the user asked.
void release_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name);
/// Keeps DOS name `dos_name` of host directory `dir` for host name `host_name`,
/// which a create is about to make: no other host name gets it meanwhile. Nothing
/// when an entry of the directory shows that name.
void reserve_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name,
                      const std::string& host_name);

// The layer's own changes, told to the table of the directory they change
// right after they are made, through the descriptor of that directory the
// change was made in (`dir_fd`), so that they never cause a reading of the
// whole directory: the table is changed as a reading would change it and takes
// the directory's new modification time. A table not listed yet is left to its
// first reading.

/// Entry `name` appeared under its name: it gets the DOS name a reading would
/// give it. `birth_sec` and `birth_nsec` are its creation time where the caller
/// has it from the file's descriptor (0 where the file system keeps none); with
/// `birth_sec` -1 the entry is looked at for it.
void note_entry_made(NameTables& tables, int dir_fd, const std::string& name, int64_t birth_sec = -1,
                     uint32_t birth_nsec = 0);
/// Entry `name` is gone: its DOS name stays reserved for it while a listing can name it.
void note_entry_removed(NameTables& tables, int dir_fd, const std::string& name);
/// Entry `from_name` of `from_dir_fd` was renamed to `to_name` of `to_dir_fd`
/// (the same file, on one file system): note_entry_removed, then
/// note_entry_made with the creation time the table had for it.
void note_entry_renamed(NameTables& tables, int from_dir_fd, const std::string& from_name, int to_dir_fd,
                        const std::string& to_name);
/// The directory changed without a name to show (a temporary file made, or
/// renamed over the file it replaces).
void note_directory_changed(NameTables& tables, int dir_fd);

/// A listing of every name of host directory `dir` ran to its end, offering
/// the DOS names `names`: they are what it shows until the next such listing.
void note_listing_complete(NameTables& tables, const std::string& dir, const std::vector<std::string_view>& names);

// The parts of the tables that the readings and the layer's own changes share.

constexpr uint32_t kEveryEntry = UINT32_MAX;
/// Gives back the reservations of `table` (or of its entry `only`) that nothing can name any more.
void give_back_reservations(NameTables& tables, NameTable& table, uint32_t only = kEveryEntry);
/// Takes entry `i` out of the table's indexes, its names emptied; the next reading leaves it out.
void give_up(NameTable& table, uint32_t i);

/// The table of host directory `dir`, made empty when there is none; `st` gets
/// the directory's stat. Null when `dir` is no directory.
NameTable* table_of(NameTables& tables, const std::string& dir, struct stat& st);
/// table_of for the directory open as `dir_fd` (O_PATH will do).
NameTable* table_of(NameTables& tables, int dir_fd, struct stat& st);
/// Keeps a copy of `name` in the arena.
NamePlace keep_name(NameArena& arena, std::string_view name);
/// Adds entry `entry` to the index (its name set and not in the index yet).
void index_insert(NameIndex& index, uint32_t entry);
/// Takes entry `entry` out of the index (before its name changes).
void index_erase(NameIndex& index, uint32_t entry);
/// Indexes every entry that has the index's name, afresh.
void index_rebuild(NameIndex& index);
/// Gives each entry of `fresh` (entries without a DOS name) the name a reading
/// gives a newcomer: its own valid 8.3 form where that is free (the exact
/// upper-case spelling first, then byte order), else an alias with the lowest
/// free tail, in host-name order.
void name_new_entries(NameTable& table, std::vector<uint32_t> fresh);
