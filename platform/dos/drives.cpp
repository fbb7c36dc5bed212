// Drives and directories of the machine: 19h, 0Eh, 3Bh, 47h, 36h and the volume label of 11h.
#include <fcntl.h>
#include <sys/statvfs.h>

#include <cstring>

#include "platform/dos/host.h"
#include "platform/dos/paths.h"

namespace {

constexpr size_t kMaxDosPath = 64;
constexpr uint32_t kSector = 512;

// 0 for the default drive, 1 for A: the drive index, or -1 when not mounted.
int numbered_drive(const DosHost& host, uint8_t number) {
  int drive = number == 0 ? host.default_drive : number - 1;
  return drive >= 0 && drive < 26 && host.drives[drive].mounted ? drive : -1;
}

// DOS wants a power of two from 512 to 32,768 bytes per cluster.
uint32_t cluster_size(uint64_t fragment) {
  uint32_t cluster = 512;
  while (cluster < 32768 && cluster < fragment) cluster *= 2;
  return cluster;
}

// The drive and DOS names of a full path ("C:\WORK\SUB", "C:\"), read
// without the host; false unless it is one on a mounted drive, within 64 bytes.
bool full_path_names(const DosHost& host, const char* path, int& drive, std::vector<std::string>& names) {
  std::string text = path;
  if (text.size() < 3 || text[0] < 'A' || text[0] > 'Z' || text[1] != ':' || text[2] != '\\' ||
      !host.drives[text[0] - 'A'].mounted || text.size() - 2 > kMaxDosPath)
    return false;
  drive = text[0] - 'A';
  names.clear();
  for (size_t start = 3; start < text.size();) {
    size_t end = std::min(text.find('\\', start), text.size());
    names.push_back(text.substr(start, end - start));
    if (!is_valid_dos_name(names.back())) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

uint8_t dos_current_drive(DosServices& dos) {
  if (dos_enter(dos, DosCall::current_drive)) return 26;
  return static_cast<uint8_t>(dos.host->default_drive);
}

void dos_select_drive(DosServices& dos, uint8_t drive) {
  if (dos_enter(dos, DosCall::select_drive)) return;
  if (drive < 26 && dos.host->drives[drive].mounted) dos.host->default_drive = drive;
}

bool dos_change_directory(DosServices& dos, const char* path, bool even_if_gone) {
  if (dos_enter(dos, DosCall::change_directory)) return false;
  DosPath target;
  std::string dir;
  // An empty path names no directory: DOS refuses it rather than staying put.
  // A directory that cannot be read and searched cannot be listed: it is no
  // place to be, as a path that cannot be reached is none.
  if (path[0] != '\0' && resolve_dos_path(*dos.host, path, target, LastName::existing) && target.found &&
      dos_path_text(target.names).size() <= kMaxDosPath &&
      host_directory(*dos.host, target.drive, target.names, dir) &&
      dos.host->calls.faccessat(AT_FDCWD, dir.c_str(), R_OK | X_OK, AT_EACCESS) == 0) {
    Drive& drive = dos.host->drives[target.drive];
    drive.cwd = target.names;
    drive.recent_dir = dir;
    return true;
  }
  int drive = 0;
  std::vector<std::string> names;
  if (even_if_gone && full_path_names(*dos.host, path, drive, names)) dos.host->drives[drive].cwd = names;
  return false;
}

bool dos_current_directory(DosServices& dos, uint8_t drive, char* buffer64) {
  if (dos_enter(dos, DosCall::current_directory)) return false;
  int d = numbered_drive(*dos.host, drive);
  if (d < 0) return false;
  std::string text = dos_path_text(dos.host->drives[d].cwd).substr(1);
  std::memcpy(buffer64, text.c_str(), std::min<size_t>(text.size() + 1, 64));
  buffer64[63] = '\0';
  return true;
}

bool dos_disk_free(DosServices& dos, uint8_t drive, DiskFree& result) {
  if (dos_enter(dos, DosCall::disk_free)) return false;
  DosHost& host = *dos.host;
  int d = numbered_drive(host, drive);
  if (d < 0) return false;
  Drive& mounted = host.drives[d];
  std::string dir = mounted.recent_dir;
  struct statvfs fs;
  if (dir.empty() || host.calls.statvfs(dir.c_str(), &fs) != 0) {
    if (!host_directory(host, d, mounted.cwd, dir)) dir = mounted.mount.host_dir;
    if (host.calls.statvfs(dir.c_str(), &fs) != 0) return false;
  }
  uint32_t cluster = mounted.mount.cluster != 0 ? mounted.mount.cluster : cluster_size(fs.f_frsize);
  uint64_t total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (mounted.mount.fixed_free) free = static_cast<uint64_t>(std::max<int64_t>(mounted.free_left, 0));
  total = std::max(total, free);
  result.sectors_per_cluster = cluster / kSector;
  result.bytes_per_sector = kSector;
  result.free_clusters = free / cluster;
  result.total_clusters = total / cluster;
  return true;
}

uint8_t dos_fcb_find_first(DosServices& dos, const uint8_t* extended_fcb) {
  if (dos_enter(dos, DosCall::fcb_find_first)) return 0xFF;
  DosHost& host = *dos.host;
  if (extended_fcb[0] != 0xFF || (extended_fcb[6] & kAttrLabel) == 0 || dos.transfer_area == nullptr) return 0xFF;
  int d = numbered_drive(host, extended_fcb[7]);
  if (d < 0 || host.drives[d].mount.label.empty()) return 0xFF;
  uint8_t* area = dos.transfer_area;
  std::memset(area, 0, 44);
  area[0] = 0xFF;
  area[6] = kAttrLabel;
  area[7] = static_cast<uint8_t>(d + 1);
  std::memset(area + 8, ' ', 11);
  const std::string& label = host.drives[d].mount.label;
  std::memcpy(area + 8, label.data(), std::min<size_t>(11, label.size()));
  area[7 + 12] = kAttrLabel;
  return 0;
}
