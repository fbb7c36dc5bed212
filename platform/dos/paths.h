#pragma once
// DOS paths mapped onto the host: drive, DOS names from the root, host path.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/host.h"

/// A DOS path resolved on its drive. ".." and "." are resolved on the DOS
/// names, never on the host path, and never lead out of the drive.
struct DosPath {
  int drive = 0;                   ///< 0 for A
  std::vector<std::string> names;  ///< DOS names from the root; the last is the path's target
  std::string host_dir;            ///< host directory that holds the target (the root for a root)
  std::string host_name;           ///< host name of the target; its DOS spelling when it does not exist
  std::string host;                ///< host path of the target
  std::string last_typed;          ///< the last element as typed, upper case
  std::string last_named;          ///< the last element that is not empty (a final "\" aside)
  bool found = false;              ///< the target exists (always true for a root)
};

/// What the last element of a path to resolve may be.
enum class LastName {
  dos,       ///< a valid DOS name (of an entry that may not exist yet)
  pattern,   ///< a DOS pattern, not looked up
  existing,  ///< an existing entry's DOS name or host name
};

/// A DOS path taken apart on its DOS names alone, before the host is asked:
/// the drive, the names it starts from and its steps from there. A name typed
/// as the host spells it (no valid DOS name) is looked up in its directory by
/// look_up_dos_path, which takes the steps in their order, so that "..", after
/// such a name still needs that name to be there.
struct FoldedPath {
  enum class Step { dos_name, host_name, up };
  int drive = 0;
  std::vector<std::string> start;  ///< the current directory's DOS names, or none from the root
  std::vector<std::pair<Step, std::string>> steps;
  std::string last_typed;  ///< as in DosPath
  std::string last_named;
};

/// Folds `path` (upper case, "/" as "\", drive, "." and "..", a final dot):
/// false when the drive is not mounted, ".." passes the root, or a name that
/// must be a DOS name or pattern is none.
bool fold_dos_path(const DosHost& host, const char* path, FoldedPath& out, LastName last_name);
/// Finds a folded path on the host: false when a directory on the way does not
/// exist or a typed host name names no entry, or several.
bool look_up_dos_path(DosHost& host, const FoldedPath& folded, DosPath& out, LastName last_name);
/// Resolves `path`: fold_dos_path, then look_up_dos_path. A directory on the
/// way (and an existing last element) may be typed as its host name when that
/// is no valid DOS name ("My Projects", "x86_64-linux-gnu"): it stands for the
/// one entry whose host name it is, without case; several or none fail as an
/// unknown name does. The path's `names` are DOS names throughout.
bool resolve_dos_path(DosHost& host, const char* path, DosPath& out, LastName last_name = LastName::dos);
/// Resolves a path that a call may change: not a root, not a name of dots, on a
/// drive that is not read-only.
bool resolve_changeable(DosHost& host, const char* path, DosPath& out);
/// True when the path names no entry of its own: its last element (a final "\"
/// aside) is "." or ".." or another name of dots only, or it has none ("" or
/// "C:"). DOS gives such names no attributes and no command may act through them.
bool names_dots(const DosPath& path);
/// Records host file `host_path` as what the DOS name of `path` stands for
/// (CreatedName), when that is not plainly the entry `path` names: once
/// `written`, the file the create opened (links resolved); before, only a
/// long-named entry in the create's way, itself. Nothing when it does not exist.
void remember_created_name(DosHost& host, const DosPath& path, const std::string& host_path, bool written);
/// True when `path` names the DOS name of the last create (CreatedName).
bool names_created(const DosHost& host, const DosPath& path);
/// Points `path` at the host file of the last create's DOS name when it names
/// that (CreatedName) and the file is still there; at no file when that copy was discarded.
void apply_created_name(DosHost& host, DosPath& path);
/// The DOS form of a path's names from the root backslash: "\" or "\DOS\UTIL".
std::string dos_path_text(const std::vector<std::string>& names);
/// The host path with every link resolved; empty when it does not resolve.
std::string canonical(const DosHost& host, const std::string& path);
/// True when canonical host path `path` is canonical directory `root` or lies below it.
bool holds(const std::string& root, const std::string& path);
/// stat of host entry `path` on `drive`, following its links only while they stay
/// on the drive: a link whose target lies outside the drive's root is no way off
/// it (a DOS drive is a closed tree), so it fails there as for a dangling link.
/// The entry itself is still listed, renamed and deleted as the link.
bool stat_on_drive(const DosHost& host, int drive, const std::string& path, struct stat& st);
/// The same for the host entry at `path` known to be a link: the stat of where it leads.
bool follow_link_on_drive(const DosHost& host, int drive, const std::string& path, struct stat& st);
/// Joins a host directory and a host name.
std::string host_join(const std::string& dir, const std::string& name);
/// The host directory of a drive's DOS names; false when one does not exist.
bool host_directory(DosHost& host, int drive, const std::vector<std::string>& names, std::string& dir);
/// The DOS names of host directory `dir` below the root of `drive`; false when a
/// directory on the way cannot be read.
bool dos_names_of_host_dir(DosHost& host, int drive, const std::string& dir, std::vector<std::string>& names);
/// The host's facts of the entry that the program logic says is under the
/// cursor (DosServices::cursor_focus), for the console's host line.
bool cursor_host_entry(DosServices& dos, HostEntry& entry);
