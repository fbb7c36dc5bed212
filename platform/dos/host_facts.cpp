// Host extensions for the program's own commands: what DOS cannot say of an
// entry (its host name, its link target, owner, permission bits and exact
// size and time), given in the PC code page, since the screen shows nothing else.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <climits>

#include "platform/cp437.h"
#include "platform/dos/names.h"
#include "platform/dos/paths.h"
#include "platform/shown_text.h"

namespace {

// A character the code page has shows as its code-page character; others as escapes.
bool shown_in_code_page(char32_t u, const std::string&, Shown& shown) {
  int ch = u < 0x80 ? static_cast<int>(u) : cp437_from_unicode(u);
  if (ch <= 0) return false;
  shown = Shown{std::string(1, static_cast<char>(ch)), 1};
  return true;
}

// The type and permission bits as ls -l writes them: "-rw-r--r--", "drwxr-sr-x", "lrwxrwxrwx".
std::string permission_text(mode_t mode) {
  char type = S_ISDIR(mode) ? 'd' : S_ISLNK(mode) ? 'l' : S_ISFIFO(mode) ? 'p' : S_ISSOCK(mode) ? 's'
              : S_ISCHR(mode) ? 'c' : S_ISBLK(mode) ? 'b' : '-';
  std::string text(1, type);
  const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  for (int i = 0; i < 9; ++i) text += (mode & bits[i]) != 0 ? "rwx"[i % 3] : '-';
  auto special = [&text](int at, bool set, char lower, char upper) {
    if (set) text[at] = text[at] == 'x' ? lower : upper;
  };
  special(3, (mode & S_ISUID) != 0, 's', 'S');
  special(6, (mode & S_ISGID) != 0, 's', 'S');
  special(9, (mode & S_ISVTX) != 0, 't', 'T');
  return text;
}

// The owner's and group's names, or their numbers where the host has no name for them.
std::string owner_text(uid_t uid, gid_t gid) {
  char buffer[4096];
  struct passwd user, *found_user = nullptr;
  struct group group, *found_group = nullptr;
  std::string owner = getpwuid_r(uid, &user, buffer, sizeof buffer, &found_user) == 0 && found_user != nullptr
                          ? user.pw_name
                          : std::to_string(uid);
  std::string members = getgrgid_r(gid, &group, buffer, sizeof buffer, &found_group) == 0 && found_group != nullptr
                            ? group.gr_name
                            : std::to_string(gid);
  return owner + ":" + members;
}

}  // namespace

bool dos_host_facts(DosServices& dos, const char* path, int columns, EntryFacts& facts) {
  DosHost& host = *dos.host;
  begin_call(host);
  DosPath target;
  struct stat st;
  if (!resolve_dos_path(host, path, target) || !target.found ||
      host.calls.fstatat(AT_FDCWD, target.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  std::string name = target.host;
  if (S_ISLNK(st.st_mode)) {
    char link[PATH_MAX];
    ssize_t length = host.calls.readlinkat(AT_FDCWD, target.host.c_str(), link, sizeof link - 1);
    if (length >= 0) name += " -> " + std::string(link, static_cast<size_t>(length));
  }
  facts.name = cut_at_left(shown_characters(name, shown_in_code_page), columns);
  // As ls -l orders them, one blank apart, so that the key prompt after them still fits the row.
  facts.details = digits_grouped(static_cast<uint64_t>(st.st_size)) + " " + permission_text(st.st_mode) + " " +
                  owner_text(st.st_uid, st.st_gid) + " " + local_time_text(st.st_mtime);
  return true;
}

bool dos_host_name_capitals(DosServices& dos, const char* path, std::string& name) {
  begin_call(*dos.host);
  DosPath target;
  if (!resolve_dos_path(*dos.host, path, target) || !target.found || target.names.empty()) return false;
  bool lossy = false;
  name = fold_host_name(target.host_name, lossy);
  return true;
}

std::string dos_capitals(const char* text) { return dos_upper(text); }
