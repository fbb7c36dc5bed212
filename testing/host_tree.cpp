#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/host_tools.h"
#include "testing/harness.h"

namespace {

std::filesystem::file_time_type file_time(Stamp when) {
  std::tm local = {};
  local.tm_year = when.year - 1900;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_isdst = -1;
  auto system = std::chrono::system_clock::from_time_t(std::mktime(&local));
  return std::chrono::file_clock::from_sys(system);
}

}  // namespace

HostTree::HostTree() {
  std::random_device random;
  root = std::filesystem::temp_directory_path() / ("brimstave-" + std::to_string(random()));
  std::filesystem::create_directories(root);
}

HostTree::~HostTree() {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void make_file(const HostTree& tree, const std::string& name, uint64_t size, Stamp when) {
  std::filesystem::path path = tree.root / name;
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream(path, std::ios::binary).put('\0'); }
  std::filesystem::resize_file(path, size);
  std::filesystem::last_write_time(path, file_time(when));
}

void make_directory_at(const HostTree& tree, const std::string& name, Stamp when) {
  std::filesystem::path path = tree.root / name;
  std::filesystem::create_directories(path);
  std::filesystem::last_write_time(path, file_time(when));
}

void write_file(const HostTree& tree, const std::string& name, const std::string& content) {
  std::filesystem::path path = tree.root / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void make_fifo(const HostTree& tree, const std::string& name) {
  ASSERT_TRUE(make_host_fifo((tree.root / name).string())) << name;
}

std::string byte_pattern(size_t size, int variant) {
  std::string bytes(size, '\0');
  char* at = bytes.data();  // not operator[], which is a call of its own in the sanitizer build
  for (size_t i = 0; i < size; ++i) at[i] = static_cast<char>((i * 131 + variant * 7 + i / 509) & 0xFF);
  return bytes;
}

std::string file_bytes(const std::filesystem::path& path) {
  // In one read: a character at a time takes seconds over a sweep's files in the sanitizer build.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> host_names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void store_dos_attrib(const std::filesystem::path& path, const std::string& hex) {
  ASSERT_TRUE(set_host_dos_attrib(path, hex)) << path;
}

std::map<std::string, std::string> tree_entries(const HostTree& tree) {
  std::map<std::string, std::string> entries;
  const std::string root = tree.root.string();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root)) {
    std::string name = entry.path().lexically_relative(tree.root).string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      continue;
    }
    // What DOS sees of an entry's attributes: the owner's write permission and the stored value.
    bool writable = (entry.status().permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
    std::string attributes = (writable ? "" : " read-only") + std::string(" ") + stored_dos_attrib(entry.path());
    if (entry.is_directory()) {
      entries[name + "/"] = attributes;
    } else {
      std::string bytes = file_bytes(entry.path());
      for (size_t at = bytes.find(root); at != std::string::npos; at = bytes.find(root, at))
        bytes.replace(at, root.size(), "<root>");
      entries[name] = std::to_string(bytes.size()) + " bytes, hash " +
                      std::to_string(std::hash<std::string>{}(bytes)) + attributes;
    }
  }
  return entries;
}

std::string tree_files(const HostTree& tree) {
  std::string text;
  for (const auto& [name, what] : tree_entries(tree)) text += name + (name.back() == '/' ? "" : " ") + what + "\n";
  return text;
}
