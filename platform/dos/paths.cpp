/*
 * Turns the path a program types into a host path, and a host directory back into DOS names.
 * Resolving goes in two stages: the text is first folded into steps against the drive's current
 * directory, without touching the host, then the steps are looked up from the drive's root through
 * the name tables. The second stage stats the directories on the way and refuses links that lead
 * off the drive. Apart from this, one record in the host state ties a DOS name to a file that was
 * created under another host path, and can be laid over a resolved path afterwards.
 */
#include "platform/dos/paths.h"

#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

bool only_dots(const std::string& name) { return !name.empty() && name.find_first_not_of('.') == std::string::npos; }

// "README." names README: DOS drops a dot that ends a name without extension.
std::string drop_final_dot(const std::string& name) {
  // The first dot must also be the last, so "A.B." stays as typed.
  if (name.size() > 1 && name.back() == '.' && !only_dots(name) && name.find('.') == name.size() - 1)
    return name.substr(0, name.size() - 1);
  return name;
}

}  // namespace

// Empty when the path cannot be resolved; holds() finds "" under no root, so a failure counts as
// off the drive.
std::string canonical(const DosHost& host, const std::string& path) {
  char resolved[PATH_MAX];
  if (host.calls.realpath(path.c_str(), resolved) == nullptr) return "";
  return resolved;
}

// The character after the prefix must be a slash: "/c/dos" holds "/c/dos/x" but not "/c/dosx". The
// root "/" ends in its slash already and needs its own test.
bool holds(const std::string& root, const std::string& path) {
  if (root == "/") return path[0] == '/';
  return path == root || (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// For a link, `st` ends up describing its target; a dangling link, or one leading off the drive,
// gives false.
bool stat_on_drive(const DosHost& host, int drive, const std::string& path, struct stat& st) {
  if (host.calls.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return !S_ISLNK(st.st_mode) || follow_link_on_drive(host, drive, path, st);
}

bool follow_link_on_drive(const DosHost& host, int drive, const std::string& path, struct stat& st) {
  // The directories on the way were checked as they were entered, so only the
  // entry's own links can lead off the drive.
  const std::string& root = host.drives[drive].mount.host_dir;
  if (root != "/" && !holds(root, canonical(host, path))) return false;
  return host.calls.fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0;
}

// Avoids "//name" at the host root, as paths are compared as text elsewhere.
std::string host_join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string dos_path_text(const std::vector<std::string>& names) {
  if (names.empty()) return "\\";
  std::string text;
  for (const std::string& name : names) text += "\\" + name;
  return text;
}

// Asks about the path as typed, not where it leads: "\A\." ends in dots although it resolves to A.
// A path naming nothing, such as "C:\", counts too.
bool names_dots(const DosPath& path) { return path.last_named.empty() || only_dots(path.last_named); }

// Walks from the drive's root, one name table look-up and one stat per name. On failure `dir` is
// left at the point the walk reached.
bool host_directory(DosHost& host, int drive, const std::vector<std::string>& names, std::string& dir) {
  CheckedLookups& checked = host.names.checked;
  std::string chain;
  if (checked.in_run && !names.empty()) {
    // Drive 2 with WORK and SAVE gives the key "C:\WORK\SAVE". An empty chain means that nothing
    // is to be remembered below.
    chain = std::string(1, static_cast<char>('A' + drive)) + ":" + dos_path_text(names);
    auto walked = checked.chains.find(chain);
    if (walked != checked.chains.end()) {
      dir = walked->second;
      return true;
    }
  }
  dir = host.drives[drive].mount.host_dir;
  for (const std::string& name : names) {
    EntryNames entry = find_dos_name(host.names, dir, name);
    if (entry.host.empty()) return false;
    dir = host_join(dir, entry.host);
    struct stat st;
    if (!stat_on_drive(host, drive, dir, st) || !S_ISDIR(st.st_mode)) return false;
  }
  // Only a completed walk is stored, so a directory that was missing is looked up again next time.
  if (!chain.empty()) checked.chains.emplace(chain, dir);
  return true;
}

bool fold_dos_path(const DosHost& host, const char* path, FoldedPath& out, LastName last_name) {
  std::string text = dos_upper(path);
  for (char& c : text)
    if (c == '/') c = '\\';
  out = FoldedPath{};
  out.drive = host.default_drive;
  if (text.size() >= 2 && text[1] == ':') {
    // Keeps the index into the drives within 0 to 25.
    if (text[0] < 'A' || text[0] > 'Z') return false;
    out.drive = text[0] - 'A';
    text = text.substr(2);
  }
  const Drive& drive = host.drives[out.drive];
  if (!drive.mounted) return false;
  // "D:X" starts in the current directory of D, not in that of the default drive.
  if (text.empty() || text[0] != '\\') out.start = drive.cwd;
  std::vector<std::string> elements;
  size_t start = 0;
  // The "<=" yields a last empty element after a final backslash: "\A\" splits into "", "A", "".
  // Empty text yields one empty element.
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    elements.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Counts the names that the look-up will hold at each step. Refusing ".." at depth 0 here is
  // what lets look_up_dos_path pop a name without checking.
  size_t depth = out.start.size();
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string& element = elements[i];
    bool last = i + 1 == elements.size();
    if (last) out.last_typed = element;
    if (element.empty()) {
      if (last || i == 0) continue;
      return false;  // "A\\B"
    }
    out.last_named = element;
    if (element == ".") continue;
    if (element == "..") {
      if (depth == 0) return false;
      --depth;
      out.steps.push_back({FoldedPath::Step::up, ""});
      continue;
    }
    std::string name = drop_final_dot(element);
    if (last && last_name == LastName::pattern) {
      NamePattern pattern;
      if (!make_pattern(name, pattern)) return false;
    } else if (!is_valid_dos_name(name)) {
      if (last && last_name == LastName::dos) return false;  // a name to be made must be a DOS name
      // Passed on with its final dot, since a host name may end in one. Which entry it means
      // depends on its directory, so that is settled in the look-up.
      out.steps.push_back({FoldedPath::Step::host_name, element});
      ++depth;
      continue;
    }
    out.steps.push_back({FoldedPath::Step::dos_name, name});
    ++depth;
  }
  return true;
}

// True means that the parent directory was reached; whether the last name exists is told by
// `found`.
bool look_up_dos_path(DosHost& host, const FoldedPath& folded, DosPath& out, LastName last_name) {
  out = DosPath{};
  out.drive = folded.drive;
  out.last_typed = folded.last_typed;
  out.last_named = folded.last_named;
  Drive& drive = host.drives[out.drive];
  if (!drive_root_intact(host, out.drive)) return false;  // gone or replaced: nothing on it is reached
  std::vector<std::string> names = folded.start;
  for (const auto& [step, text] : folded.steps) {
    if (step == FoldedPath::Step::up) {
      // The dropped name is not looked up, so a DOS name followed by ".." need not exist.
      names.pop_back();
      continue;
    }
    std::string name = text;
    if (step == FoldedPath::Step::host_name) {
      std::string dir;
      if (!host_directory(host, out.drive, names, dir)) return false;
      // Replaced by its DOS alias, so that `names` holds DOS names throughout and can serve as a
      // key or be walked again.
      name = dos_name_of_typed_host_name(host.names, dir, text);
      if (name.empty()) return false;
    }
    names.push_back(name);
  }
  out.names = names;
  if (names.empty()) {
    out.host_dir = out.host = drive.mount.host_dir;
    out.found = true;
    drive.recent_dir = out.host_dir;
    return true;
  }
  std::vector<std::string> parents(names.begin(), names.end() - 1);
  if (!host_directory(host, out.drive, parents, out.host_dir)) return false;
  drive.recent_dir = out.host_dir;
  bool pattern = last_name == LastName::pattern;
  // A pattern stands for no single entry, so it is never `found`.
  EntryNames entry = pattern ? EntryNames{} : find_dos_name(host.names, out.host_dir, names.back());
  out.found = !entry.host.empty();
  out.host_name = out.found ? std::string(entry.host) : host_spelling(names.back());
  out.host = host_join(out.host_dir, out.host_name);
  return true;
}

bool resolve_dos_path(DosHost& host, const char* path, DosPath& out, LastName last_name) {
  host.current_name = path;  // for the record of a host call that fails
  FoldedPath folded;
  if (!fold_dos_path(host, path, folded, last_name)) {
    out = DosPath{};
    return false;
  }
  return look_up_dos_path(host, folded, out, last_name);
}

// Needs a path with at least one name. When the file lies just where the name looks up to, or
// cannot be examined, the earlier record stays.
void remember_created_name(DosHost& host, const DosPath& path, const std::string& host_path, bool written) {
  std::string real = host_path;  // before the write: the entry in the way itself, never what a link leads to
  char resolved[PATH_MAX];
  if (written) {
    if (host.calls.realpath(host_path.c_str(), resolved) == nullptr) return;
    real = resolved;
  }
  struct stat st;
  if (real == path.host || host.calls.fstatat(AT_FDCWD, real.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  host.created_name = CreatedName{path.drive, path.host_dir, path.names.back(), host_path.substr(host_path.rfind('/') + 1),
                                  real, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool names_created(const DosHost& host, const DosPath& path) {
  const CreatedName& created = host.created_name;
  return !created.host_name.empty() && !path.names.empty() && path.drive == created.drive &&
         path.host_dir == created.host_dir && path.names.back() == created.dos_name;
}

// Device and inode must still match, or the path is left as looked up: another file may have taken
// the place since. `host_dir` is not changed, so `host` may lie outside it when the create went
// through a link.
void apply_created_name(DosHost& host, DosPath& path) {
  const CreatedName& created = host.created_name;
  if (!names_created(host, path)) return;
  if (created.discarded) {
    path.found = false;
    return;
  }
  struct stat st;
  if (host.calls.fstatat(AT_FDCWD, created.real_path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != created.device || st.st_ino != created.inode) return;
  path.host_name = created.host_name;
  path.host = created.real_path;
  path.found = true;
}

// Does not ask for `found`; callers must check it where the entry has to exist.
bool resolve_changeable(DosHost& host, const char* path, DosPath& out) {
  return resolve_dos_path(host, path, out) && !out.names.empty() && !names_dots(out) &&
         !host.drives[out.drive].mount.readonly;
}

// `dir` must be the drive's root or lie below it, as the root's length is cut off unchecked. With
// root "/c", "/c/My Docs/A" is taken apart into "My Docs" and "A", each named by the table of its
// own parent. On failure `names` keeps those found so far.
bool dos_names_of_host_dir(DosHost& host, int drive, const std::string& dir, std::vector<std::string>& names) {
  std::string root = host.drives[drive].mount.host_dir;
  names.clear();
  if (dir == root) return true;
  std::string rest = root == "/" ? dir.substr(1) : dir.substr(root.size() + 1);
  std::string current = root;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string element = rest.substr(start, end - start);
    std::string dos = dos_name_of(host.names, current, element);
    if (dos.empty()) return false;
    names.push_back(dos);
    current = host_join(current, element);
    start = end + 1;
  }
  return true;
}

bool dos_host_path(DosServices& dos, const char* path, std::string& host_path) {
  begin_call(*dos.host);
  DosPath resolved;
  if (!resolve_dos_path(*dos.host, path, resolved) || !resolved.found) return false;
  host_path = resolved.host;
  return true;
}

// On failure `entry.path` may already be set, while the other fields are untouched.
bool cursor_host_entry(DosServices& dos, HostEntry& entry) {
  std::string name;
  if (!dos.cursor_focus || !dos.cursor_focus(name) || !dos_host_path(dos, name.c_str(), entry.path)) return false;
  // A link shows what it leads to; a dangling one itself.
  struct stat st;
  const HostCalls& calls = dos.host->calls;
  if (calls.fstatat(AT_FDCWD, entry.path.c_str(), &st, 0) != 0 &&
      calls.fstatat(AT_FDCWD, entry.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  entry.directory = S_ISDIR(st.st_mode);
  entry.size = static_cast<uint64_t>(st.st_size);
  entry.modified = st.st_mtime;
  return true;
}
