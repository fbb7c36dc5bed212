#pragma once
// Fixtures of the DOS layer's tests: real temporary directories and a started machine.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/name_table.h"
#include "platform/headless.h"

/// A fresh host directory, removed with everything in it at the end of the test.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

/// A DOS machine on the headless console, its transfer area registered.
struct DosMachine {
  HeadlessConsole console;
  Video video;
  DosServices dos;
  uint8_t area[kTransferAreaSize] = {};
};

/// Adds host directory `dir` as drive `letter`; returns that drive's mount.
DriveMount& add_drive(DosConfig& config, char letter, const std::string& dir);
/// A configuration with `dir` as drive `letter`, started in `dir`.
DosConfig drive_config(const std::string& dir, char letter = 'C');
/// Starts a machine; null when dos_start refuses the configuration.
std::unique_ptr<DosMachine> start_machine(const DosConfig& config);
/// Writes a host file with `content`.
void write_host_file(const std::string& path, const std::string& content);
/// Reads a host file; empty when it cannot be read.
std::string read_host_file(const std::string& path);
/// True when a host entry exists (links not followed).
bool host_exists(const std::string& path);
/// The names in a host directory, sorted.
std::vector<std::string> host_names(const std::string& dir);
/// Runs `body` in a child process as the user nobody, since root may read,
/// search and write every directory: the child's exit status, or -1 when it
/// could not become that user.
int exit_status_as_nobody(const std::function<int()>& body);
/// Copies DOS file `from` to `to` as the copy engine does, its source open for
/// reading while the destination is created; false when the create fails.
bool copy_through(DosMachine& machine, const std::string& from, const std::string& to);
/// The names that find first/next give for `pattern` and `mask`, in order.
std::vector<std::string> found_names(DosMachine& machine, const std::string& pattern, uint16_t mask = 0x16);
/// True when the name tables hold a table of host directory `dir` that was
/// listed; false when there is none or it holds only names found without a listing.
bool directory_listed(const NameTables& tables, const std::string& dir);
/// The attribute byte that find first gives for one DOS path; -1 when it is not found.
int found_attributes(DosMachine& machine, const std::string& path);
