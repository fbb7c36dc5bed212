#pragma once
// The DOS names of one host directory: every entry's 8.3 name or alias, in
// the order the entries were created, kept stable for the whole run.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/host_calls.h"

/// What one look at a host entry (its links not followed) tells a listing.
struct HostFacts {
  uint32_t mode = 0;
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  uint32_t mtime_nsec = 0;
  uint64_t device = 0;
};

struct NameEntry {
  std::string host;  ///< the host name
  std::string dos;   ///< its DOS name in the PC code page (NAME.EXT, no trailing dot)
  int64_t birth_sec = 0;  ///< creation time; 0 where the file system keeps none
  uint32_t birth_nsec = 0;
  /// The facts of the look that read the creation time, and the number of the
  /// table's reading that made it (NameTable::readings): a listing of that very
  /// reading needs no look of its own.
  HostFacts facts;
  uint32_t facts_reading = 0;
};

struct NameTable {
  std::vector<NameEntry> entries;  ///< in creation order, ties by host name
  std::unordered_map<std::string, size_t> by_dos;
  std::unordered_map<std::string, size_t> by_host;
  /// DOS names of host names that are gone, to the host name each was given:
  /// no other host name gets one for the rest of the run, so that a stale
  /// listing's name finds nothing rather than another program's newcomer.
  std::unordered_map<std::string, std::string> reserved;
  int64_t mtime_sec = -1;  ///< the directory's modification time at the last reading; -1 before the first
  int64_t mtime_nsec = 0;
  uint32_t readings = 0;  ///< the times the directory was listed
};

/// The tables of every host directory seen, keyed by device and inode, so that
/// two paths to one directory share its aliases.
struct NameTables {
  std::unordered_map<std::string, NameTable> by_directory;
  const HostCalls* calls = &system_host_calls();  ///< the machine's table of host calls
};

/// Looks at entry `name` of the directory open as `dir_fd` (links not followed)
/// with one statx: its facts and, where the file system keeps it, its creation
/// time (else 0). False when it cannot be looked at; errno says why.
bool look_at_entry(const HostCalls& calls, int dir_fd, const char* name, HostFacts& facts, int64_t& birth_sec, uint32_t& birth_nsec);
/// The table of host directory `dir`, read again when `fresh` is set or the
/// directory changed since the last reading; null when it cannot be read.
NameTable* directory_names(NameTables& tables, const std::string& dir, bool fresh);
/// The entry of a DOS name in host directory `dir` (case-blind), read again once
/// when the name is not there; null when there is none.
const NameEntry* find_dos_name(NameTables& tables, const std::string& dir, const std::string& dos_name);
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
