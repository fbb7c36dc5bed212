#pragma once
// Host entries reached beneath a drive's root. A path string is a question
// asked again at every use: another program may rename a directory on the way
// and put a link there. Each drive's root is held open from the start, and an
// entry is reached from it one component at a time, never through a link that
// was not read and checked (a link is followed as follow_link_on_drive says:
// an absolute one from the drive's root while its target lies inside the
// drive, a relative one from its own directory, at most 40 on a path). The
// call then acts relative to the directory reached.
#include <sys/stat.h>

#include <string>

#include "platform/dos/host.h"

/// An entry reached beneath its drive's root: the directory that holds it,
/// open as O_PATH and closed with the record, and its name there.
struct Beneath {
  const HostCalls* calls = nullptr;
  int dir = -1;
  std::string name;
  /// Reached with `follow`: 0 when `st` holds the entry's stat (it is no link),
  /// else the errno of that look (ENOENT: no such entry); -1 when not looked at.
  int looked = -1;
  struct stat st = {};
  Beneath() = default;
  ~Beneath();
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;
};

/// Opens the root of `drive` (its mount's host directory) to be held for the
/// run; false when it is no directory that can be opened.
bool open_drive_root(DosHost& host, int drive);
/// True while the drive's root directory is still the one opened at start at
/// its host path: not removed, renamed away or replaced by a link. Looked at
/// once per call (begin_call): every later look-up and reach of the same call
/// acts beneath the root held open, which no rename can move off the drive.
bool drive_root_intact(DosHost& host, int drive);
/// Reaches host entry `host_path` (the drive's root or a path below it) from
/// the root of `drive`; with `follow`, a link that the entry is is followed
/// too, so that `out` names the entry it leads to, and `out.looked` says what
/// that entry is. False (errno set) when the
/// root is not intact, the path leaves the drive, a directory on the way does
/// not exist or a link on it leads off the drive, dangles or loops.
bool reach_beneath(DosHost& host, int drive, const std::string& host_path, Beneath& out, bool follow = false);
/// reach_beneath on the drive whose root holds `host_path` most closely.
bool reach_host_path(DosHost& host, const std::string& host_path, Beneath& out, bool follow = false);
/// An entry itself held open as O_PATH (a link as the link), with its path
/// through /proc ("/proc/self/fd/N"), which no rename can redirect: for the
/// calls that take no directory descriptor (the extended attribute calls, a
/// mode change by path). Closed with the record.
struct PinnedEntry {
  const HostCalls* calls = nullptr;
  int fd = -1;
  std::string path;
  struct stat st = {};  ///< the entry's stat, from the look that reached it
  PinnedEntry() = default;
  ~PinnedEntry();
  PinnedEntry(const PinnedEntry&) = delete;
  PinnedEntry& operator=(const PinnedEntry&) = delete;
};
/// The path through /proc of descriptor `fd`: "/proc/self/fd/N".
std::string fd_path(int fd);
/// Reaches `host_path` on `drive` as reach_beneath does, links followed, and
/// holds the entry open; false when it cannot be reached or is not there.
bool pin_entry(DosHost& host, int drive, const std::string& host_path, PinnedEntry& out);
/// Opens the directory itself that `host_path` names, reached as
/// reach_beneath does (O_PATH, or `flags` as asked); -1 when it cannot be reached.
int open_directory_beneath(DosHost& host, int drive, const std::string& host_path, int flags);
/// open_directory_beneath on the drive whose root holds `host_path` most closely.
int open_host_directory(DosHost& host, const std::string& host_path, int flags);
