// Fuzzes the DOS names of a directory: the input is a set of host names ("/"
// or NUL between them), made as files in two fresh directories in opposite
// orders. Every entry must get a valid 8.3 name that is no device name and
// unique in the directory, each name must lead back to exactly its host name,
// a name that is its own upper-case 8.3 form must keep it, and both
// directories must give the same names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/name_table.h"
#include "platform/dos/names.h"

namespace {

constexpr size_t kMostNames = 128;
constexpr size_t kLongestName = 255;

void fail(const char* what, const std::string& host, const std::string& dos) {
  std::fprintf(stderr, "%s: host name \"%s\", DOS name \"%s\"\n", what, host.c_str(), dos.c_str());
  std::abort();
}

std::set<std::string> host_names(const uint8_t* data, size_t size) {
  std::set<std::string> names;
  std::string name;
  for (size_t i = 0; i <= size && names.size() < kMostNames; ++i) {
    if (i < size && data[i] != '/' && data[i] != '\0') {
      if (name.size() < kLongestName) name.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (!name.empty() && name != "." && name != "..") names.insert(name);
    name.clear();
  }
  return names;
}

// A DOS file name as 8.3 allows it, checked here apart from the code under test.
bool is_eight_three(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char ch : base + extension) {
    auto c = static_cast<uint8_t>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
    if (!plain && std::strchr("!#$%&'()-@^_`{}~", c) == nullptr) return false;
  }
  return true;
}

bool names_device(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  for (const char* device : {"CON", "NUL", "PRN", "AUX", "CLOCK$"})
    if (base == device) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

std::string make_directory_of(const std::vector<std::string>& names) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/brimstave-aliases-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  for (const std::string& name : names) {
    int fd = open((pattern + "/" + name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
  return pattern;
}

void remove_directory(const std::string& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) unlink((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

// The DOS name of every host name, with the checks that need the directory.
std::map<std::string, std::string> checked_names(const std::string& dir, const std::vector<std::string>& names) {
  NameTables tables;
  NameTable* table = directory_names(tables, dir, true);
  if (table == nullptr || table->entries.size() != names.size()) fail("entries missing", dir, "");
  std::map<std::string, std::string> by_host;
  std::set<std::string> given;
  for (const NameEntry& each : table->entries) {
    EntryNames entry{host_of(*table, each), dos_of(*table, each)};
    const std::string dos(entry.dos);
    if (!is_eight_three(dos)) fail("not a valid 8.3 name", entry.host, dos);
    if (names_device(dos)) fail("a device name", entry.host, dos);
    if (!given.insert(dos).second) fail("given twice", entry.host, dos);
    bool lossy = false;
    std::string folded = fold_host_name(entry.host, lossy);
    if (folded == entry.host && is_eight_three(folded) && !names_device(folded) && dos != folded)
      fail("an 8.3 name does not keep its own spelling", entry.host, dos);
    EntryNames back = find_dos_name(tables, dir, dos);
    if (back.host != entry.host) fail("does not lead back", entry.host, dos);
    if (dos_name_of(tables, dir, entry.host) != dos) fail("host name not found", entry.host, dos);
    by_host[entry.host] = dos;
  }
  return by_host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::set<std::string> set = host_names(data, size);
  std::vector<std::string> names(set.begin(), set.end());
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::string first = make_directory_of(names);
  std::string second = make_directory_of(reversed);
  std::map<std::string, std::string> first_names = checked_names(first, names);
  std::map<std::string, std::string> second_names = checked_names(second, names);
  remove_directory(first, names);
  remove_directory(second, names);
  for (const auto& [host, dos] : first_names)
    if (second_names[host] != dos) fail("the same names give other DOS names", host, dos + " / " + second_names[host]);
  return 0;
}
