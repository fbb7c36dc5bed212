// Fuzzes DOS path parsing: the input is a path, resolved in each way a call may
// ask and given to 3Bh, on drives C and D over small trees with a directory
// chain deeper than DOS allows, a host-named directory and links out of the
// drive. A resolved path must stay on its drive's tree, its target too, and
// hold only DOS names; a directory 3Bh accepts must read back through 47h
// within its 64 bytes and lead to the same place; no call may read past the
// path's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/host.h"
#include "platform/dos/paths.h"
#include "testing/harness.h"

namespace {

constexpr size_t kLongestPath = 160;

struct Trees {
  HostTree c, d, outside;
  std::unique_ptr<Machine> machine;
  std::string c_root, d_root;

  Trees() {
    make_directory_at(c, "dos/util");
    make_file(c, "dos/util/list.com", 10);
    make_directory_at(c, "My Projects/src");
    make_file(c, "My Projects/src/main.txt", 10);
    make_file(c, "notes.txt", 10);
    std::string deep = "DEEPDIR1";
    for (int level = 2; level <= 8; ++level) deep += "/DEEPDIR" + std::to_string(level);
    make_directory_at(c, deep);
    make_directory_at(d, "data/sub");
    make_file(outside, "secret.txt", 10);
    if (symlink(outside.root.c_str(), (c.root / "away").c_str()) != 0 ||
        symlink((outside.root / "secret.txt").c_str(), (c.root / "secret").c_str()) != 0 ||
        symlink("..", (c.root / "up").c_str()) != 0 || symlink("loop", (c.root / "loop").c_str()) != 0)
      std::abort();
    machine = machine_with_drives({{'C', &c}, {'D', &d}}, c.root);
    c_root = canonical(*machine->program.dos.host, c.root.string());
    d_root = canonical(*machine->program.dos.host, d.root.string());
  }
};

Trees& trees() {
  static Trees made;  // removed at the end of the run
  return made;
}

void fail(const char* what, const char* path, const std::string& detail) {
  std::fprintf(stderr, "%s: path \"%s\": %s\n", what, path, detail.c_str());
  std::abort();
}

const std::string& root_of(Trees& t, int drive) { return drive == 2 ? t.c_root : t.d_root; }

void check_resolved(Trees& t, const char* path, const DosPath& out, LastName mode) {
  if (out.drive != 2 && out.drive != 3) fail("an unmounted drive", path, std::to_string(out.drive));
  const std::string& root = root_of(t, out.drive);
  const DosHost& host = *t.machine->program.dos.host;
  std::string dir = canonical(host, out.host_dir);
  if (!holds(root, out.host_dir) || dir.empty() || !holds(root, dir)) fail("off the drive", path, out.host_dir);
  if (out.host != host_join(out.host_dir, out.host_name) && !out.names.empty()) fail("host path", path, out.host);
  struct stat st;
  if (out.found && stat_on_drive(host, out.drive, out.host, st) && !holds(root, canonical(host, out.host)))
    fail("a target off the drive", path, out.host);
  for (size_t i = 0; i < out.names.size(); ++i) {
    bool pattern = mode == LastName::pattern && i + 1 == out.names.size();
    if (!pattern && !is_valid_dos_name(out.names[i])) fail("not a DOS name", path, out.names[i]);
  }
}

std::string current_directory(DosServices& dos, uint8_t drive) {
  std::vector<char> buffer(64, '\x7f');
  if (!dos_current_directory(dos, drive, buffer.data())) fail("47h failed", "", std::to_string(drive));
  if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr) fail("47h gave no end", "", "");
  return buffer.data();
}

void check_change_directory(Trees& t, const char* path) {
  DosServices& dos = t.machine->program.dos;
  uint8_t default_drive = dos_current_drive(dos);
  DosPath target;  // resolved before 3Bh, as a relative path is from the directory before
  bool resolves = resolve_dos_path(*dos.host, path, target, LastName::existing);
  if (!dos_change_directory(dos, path)) return;
  if (dos_current_drive(dos) != default_drive) fail("3Bh changed the drive", path, "");
  if (!resolves) fail("3Bh took what does not resolve", path, "");
  std::string cwd = current_directory(dos, static_cast<uint8_t>(target.drive + 1));
  std::string full = std::string(1, static_cast<char>('A' + target.drive)) + ":\\" + cwd;
  if (dos_path_text(target.names) != "\\" + cwd) fail("47h differs from the path", path, cwd);
  DosPath again;
  std::string dir;
  if (!resolve_dos_path(*dos.host, full.c_str(), again, LastName::existing) || again.names != target.names ||
      !host_directory(*dos.host, target.drive, again.names, dir) || !holds(root_of(t, target.drive), canonical(*dos.host, dir)))
    fail("47h's directory is not where 3Bh went", path, full);
  dos_change_directory(dos, "C:\\");
  dos_change_directory(dos, "D:\\");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Trees& t = trees();
  size_t length = std::min(kLongestPath, size);
  const void* end = std::memchr(data, '\0', length);
  if (end != nullptr) length = static_cast<const uint8_t*>(end) - data;
  // Exactly the path's bytes and its end, so that a read past them is seen.
  std::unique_ptr<char[]> path(new char[length + 1]);
  std::memcpy(path.get(), data, length);
  path[length] = '\0';
  DosHost& host = *t.machine->program.dos.host;
  for (LastName mode : {LastName::dos, LastName::pattern, LastName::existing}) {
    DosPath out;
    if (resolve_dos_path(host, path.get(), out, mode)) check_resolved(t, path.get(), out, mode);
  }
  check_change_directory(t, path.get());
  return 0;
}
