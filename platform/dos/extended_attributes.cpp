/*
 * Lists the attribute names on one descriptor, then reads and sets each value on the other,
 * stopping at the first loss the mode does not allow.
 */
#include "platform/dos/extended_attributes.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/host_calls.h"

namespace {

bool starts_with(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

bool copy_extended_attributes(DosHost& host, int from, int to, AttributesTaken taken) {
  ssize_t size = host_flistxattr(host, from, nullptr, 0);
  if (size <= 0) return size == 0 || errno == ENOTSUP;  // none to copy, nor a list to read
  std::vector<char> names(static_cast<size_t>(size));
  size = host_flistxattr(host, from, names.data(), names.size());
  if (size < 0) return false;
  bool replace = taken == AttributesTaken::replace;
  // Names lie end to end, each closed by a NUL: "user.a" takes 7 bytes, so the next starts at
  // offset 7.
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    if (replace && (starts_with(name, "security.") || starts_with(name, "trusted."))) continue;
    ssize_t length = host_fgetxattr(host, from, name, nullptr, 0);
    // An empty value (length 0) is still set; a negative length counts as not copied.
    std::vector<char> value(length > 0 ? static_cast<size_t>(length) : 0);
    if (length > 0) length = host_fgetxattr(host, from, name, value.data(), value.size());
    bool copied = length >= 0 && host_fsetxattr(host, to, name, value.data(), static_cast<size_t>(length), 0) == 0;
    // Attributes set before a failure stay on `to`.
    if (!copied && (replace || starts_with(name, "user."))) return false;
  }
  return true;
}
