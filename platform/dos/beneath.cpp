#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/dos/paths.h"

namespace {

constexpr int kMostLinks = 40;
constexpr int kDirectory = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Puts the components of `text` in front of `names`.
void put_in_front(const std::string& text, std::deque<std::string>& names) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('/', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// The part of host path `path` below `root` ("" for the root); false when it
// does not lie there.
bool below_root(const std::string& root, const std::string& path, std::string& rest) {
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
    rest = path.substr(1);
    return true;
  }
  if (!holds(root, path)) return false;
  rest = path.size() == root.size() ? "" : path.substr(root.size() + 1);
  return true;
}

// Looks at entry `name` of directory `dir` for a reach that follows links: 0
// with its stat in `st`, else the errno of the look.
int look_at_last(const HostCalls& calls, int dir, const std::string& name, struct stat& st) {
  return calls.fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Gives `out` what the look at its entry found.
void keep_look(Beneath& out, int looked, const struct stat& st) {
  out.looked = looked;
  if (looked == 0) out.st = st;
}

// The directories walked so far, from the drive's root, each open as O_PATH.
struct Walked {
  const HostCalls& calls;
  std::vector<int> dirs;
  ~Walked() {
    for (int fd : dirs) calls.close(fd);
  }
  int top() const { return dirs.back(); }
  // Gives the innermost directory to `out`, which closes it.
  void give(Beneath& out, const std::string& name) {
    out.calls = &calls;
    out.dir = dirs.back();
    out.name = name;
    dirs.pop_back();
  }
};

// The component at a time walk: every directory opened with O_NOFOLLOW, a
// link read where one stands and followed as the drive allows.
bool walk(DosHost& host, int drive, std::deque<std::string> names, bool follow, Beneath& out) {
  const Drive& d = host.drives[drive];
  Walked walked{host.calls, {}};
  int root = host.calls.openat(d.root_fd, ".", kDirectory, 0);
  if (root < 0) return false;
  walked.dirs.push_back(root);
  int links = 0;
  while (!names.empty()) {
    std::string name = names.front();
    names.pop_front();
    bool last = names.empty();
    if (name == "." && !last) continue;
    if (name == "..") {
      if (walked.dirs.size() == 1) {
        errno = EACCES;  // up from the root: off the drive
        return false;
      }
      host.calls.close(walked.top());
      walked.dirs.pop_back();
      if (last) names.push_back(".");
      continue;
    }
    if (!last) {
      int fd = host.calls.openat(walked.top(), name.c_str(), kDirectory, 0);
      if (fd >= 0) {
        walked.dirs.push_back(fd);
        continue;
      }
      if (errno != ELOOP && errno != ENOTDIR) return false;
    } else {
      struct stat st;
      int looked = follow ? look_at_last(host.calls, walked.top(), name, st) : -1;
      if (looked != 0 || !S_ISLNK(st.st_mode)) {
        walked.give(out, name);
        keep_look(out, looked, st);
        return true;
      }
    }
    char text[PATH_MAX];
    ssize_t length = host.calls.readlinkat(walked.top(), name.c_str(), text, sizeof text);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof text)) {
      if (length >= 0) errno = ENAMETOOLONG;
      return false;  // a file on the way (ENOTDIR), or a link that cannot be read
    }
    if (++links > kMostLinks) {
      errno = ELOOP;
      return false;
    }
    std::string target(text, static_cast<size_t>(length));
    if (target[0] == '/') {
      // Absolute: from the drive's root, when its canonical target lies inside the drive.
      std::string rest;
      if (!below_root(d.mount.host_dir, target, rest) &&
          !below_root(d.mount.host_dir, canonical(host, target), rest)) {
        errno = EACCES;
        return false;
      }
      while (walked.dirs.size() > 1) {
        host.calls.close(walked.top());
        walked.dirs.pop_back();
      }
      target = rest;
    }
    put_in_front(target, names);
    if (names.empty()) names.push_back(".");  // a link to the drive's root
  }
  walked.give(out, ".");
  return true;
}

}  // namespace

Beneath::~Beneath() {
  if (dir >= 0) calls->close(dir);
}

bool open_drive_root(DosHost& host, int drive) {
  Drive& d = host.drives[drive];
  d.root_fd = host.calls.openat(AT_FDCWD, d.mount.host_dir.c_str(), kDirectory, 0);
  struct stat st;
  if (d.root_fd < 0 || host.calls.fstat(d.root_fd, &st) != 0) return false;
  d.root_device = st.st_dev;
  d.root_inode = st.st_ino;
  return true;
}

bool drive_root_intact(DosHost& host, int drive) {
  Drive& d = host.drives[drive];
  if (d.root_checked_in != 0 && d.root_checked_in == host.call_number) return true;
  struct stat st;
  bool intact = d.root_fd >= 0 &&
                host.calls.fstatat(AT_FDCWD, d.mount.host_dir.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode) && st.st_dev == d.root_device && st.st_ino == d.root_inode;
  d.root_checked_in = intact ? host.call_number : 0;
  if (!intact) errno = ENOENT;
  return intact;
}

bool reach_beneath(DosHost& host, int drive, const std::string& host_path, Beneath& out, bool follow) {
  std::string rest;
  if (!below_root(host.drives[drive].mount.host_dir, host_path, rest)) {
    errno = EACCES;
    return false;
  }
  if (!drive_root_intact(host, drive)) return false;
  size_t slash = rest.rfind('/');
  std::string parents = slash == std::string::npos ? "" : rest.substr(0, slash);
  std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  if (name.empty()) name = ".";
  // Where the kernel can, the directories on the way in one call that refuses
  // every link; a link on the way is then walked a component at a time.
  if (!host.no_openat2) {
    int dir = host.calls.openat2(host.drives[drive].root_fd, parents.empty() ? "." : parents.c_str(), kDirectory,
                                 RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (dir < 0 && (errno == ENOSYS || errno == EPERM)) host.no_openat2 = true;
    struct stat st;
    int looked = dir >= 0 && follow ? look_at_last(host.calls, dir, name, st) : -1;
    bool link = looked == 0 && S_ISLNK(st.st_mode);
    if (dir >= 0 && !link) {
      out.calls = &host.calls;
      out.dir = dir;
      out.name = name;
      keep_look(out, looked, st);
      return true;
    }
    if (dir >= 0) host.calls.close(dir);
    // A link on the way: ELOOP, or ENOTDIR where it is the last directory (O_NOFOLLOW).
    if (dir < 0 && errno != ELOOP && errno != EXDEV && errno != ENOTDIR && !host.no_openat2) return false;
  }
  std::deque<std::string> names;
  put_in_front(rest, names);
  if (names.empty()) names.push_back(".");
  return walk(host, drive, names, follow, out);
}

bool reach_host_path(DosHost& host, const std::string& host_path, Beneath& out, bool follow) {
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = host.drives[d];
    if (!drive.mounted || !holds(drive.mount.host_dir, host_path)) continue;
    if (best < 0 || drive.mount.host_dir.size() > host.drives[best].mount.host_dir.size()) best = d;
  }
  if (best < 0) {
    errno = EACCES;
    return false;
  }
  return reach_beneath(host, best, host_path, out, follow);
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

PinnedEntry::~PinnedEntry() {
  if (fd >= 0) calls->close(fd);
}

bool pin_entry(DosHost& host, int drive, const std::string& host_path, PinnedEntry& out) {
  Beneath entry;
  if (!reach_beneath(host, drive, host_path, entry, true)) return false;
  if (entry.looked != 0) {
    errno = entry.looked;
    return false;
  }
  out.calls = &host.calls;
  out.st = entry.st;
  out.fd = host.calls.openat(entry.dir, entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
  out.path = fd_path(out.fd);
  return out.fd >= 0;
}

namespace {

int open_reached_directory(DosHost& host, const Beneath& entry, int flags) {
  return host.calls.openat(entry.dir, entry.name.c_str(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

}  // namespace

int open_directory_beneath(DosHost& host, int drive, const std::string& host_path, int flags) {
  Beneath entry;
  if (!reach_beneath(host, drive, host_path, entry, true)) return -1;
  return open_reached_directory(host, entry, flags);
}

int open_host_directory(DosHost& host, const std::string& host_path, int flags) {
  Beneath entry;
  if (!reach_host_path(host, host_path, entry, true)) return -1;
  return open_reached_directory(host, entry, flags);
}
