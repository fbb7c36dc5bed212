/*
 * Gives tests a scratch host directory, a started DOS machine over it and helpers that look at the
 * result from either side. A test builds a TempDir, fills it with host files, makes a
 * configuration and passes it to start_machine, which also registers the transfer area. The find
 * helpers read their answers from that area, so they need a machine started this way.
 */
#include "platform/dos/dos_fixture.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  char pattern[] = "/tmp/dos_test.XXXXXX";
  // mkdtemp fills in the X's in place and returns the same buffer, so the pattern must be a
  // writable array.
  path = mkdtemp(pattern);
}

TempDir::~TempDir() {
  // Write permission back first, so that read-only test files can go.
  nftw(path.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
    if (type != FTW_SL) chmod(p, 0755);  // never through a link
    return 0;
  }, 16, FTW_PHYS);
  // Contents go before their directory, since remove cannot delete a directory that still holds
  // entries. Returning 0 keeps the walk going when one removal fails.
  nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p), 0; }, 16,
       FTW_DEPTH | FTW_PHYS);
}

DriveMount& add_drive(DosConfig& config, char letter, const std::string& dir) {
  DriveMount mount;
  mount.letter = letter;
  mount.host_dir = dir;
  config.drives.push_back(mount);
  // The reference lasts only until the next drive is added, which may move the vector's elements.
  return config.drives.back();
}

DosConfig drive_config(const std::string& dir, char letter) {
  DosConfig config;
  add_drive(config, letter, dir);
  config.host_start_dir = dir;
  config.host_environment = {"HOME=/root", "SHELL=/bin/sh", "PATH=/usr/bin:/bin"};
  return config;
}

std::unique_ptr<DosMachine> start_machine(const DosConfig& config) {
  auto machine = std::make_unique<DosMachine>();
  std::string error;
  if (!dos_start(machine->dos, config, machine->console, machine->video, error)) return nullptr;
  dos_set_transfer_area(machine->dos, machine->area);
  return machine;
}

void write_host_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool host_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> host_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int exit_status_as_nobody(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    // The group changes first: once the user is no longer root, setgid would be refused. Status
    // 255 is reserved for this failure, so a body must not return it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

bool copy_through(DosMachine& machine, const std::string& from, const std::string& to) {
  uint16_t in = 0, out = 0;
  if (!dos_open(machine.dos, from.c_str(), 0, in)) return false;
  bool created = dos_create(machine.dos, to.c_str(), 0, out);
  char block[4096];
  // A source of 5000 bytes can go as 4096, then 904, and a read of 0 ends the loop. A short write
  // also ends it, yet the result still tells only of the create.
  for (uint16_t got = 0, put = 0; created && dos_read(machine.dos, in, block, sizeof block, got) && got > 0;)
    if (!dos_write(machine.dos, out, block, got, put) || put != got) break;
  if (created) dos_close(machine.dos, out);
  dos_close(machine.dos, in);
  return created;
}

std::vector<std::string> found_names(DosMachine& machine, const std::string& pattern, uint16_t mask) {
  std::vector<std::string> names;
  for (bool found = dos_find_first(machine.dos, pattern.c_str(), mask); found; found = dos_find_next(machine.dos))
    names.push_back(reinterpret_cast<const char*>(machine.area + kFindName));
  return names;
}

int found_attributes(DosMachine& machine, const std::string& path) {
  if (!dos_find_first(machine.dos, path.c_str(), 0x16)) return -1;
  return machine.area[kFindAttribute];
}

bool directory_listed(const NameTables& tables, const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  // Tables are keyed by device and inode as "dev:ino", so different paths to one directory find
  // the same table.
  auto table = tables.by_directory.find(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  return table != tables.by_directory.end() && table->second.mtime_sec >= 0;
}
