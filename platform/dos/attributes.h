#pragma once
// DOS attributes over host files: read-only through the permissions, hidden,
// system and archive in the extended attribute that Samba uses.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/dos/host_calls.h"

struct OpenFile;

/// The attribute value stored in a user.DOSATTRIB value: Samba's bare hex string
/// (with or without its NUL) or its versioned form. False when it is neither.
bool decode_dos_attrib(const std::string& value, uint32_t& attributes);
/// The user.DOSATTRIB value that stores `attributes`: `existing` with only its
/// attribute field changed when it is a versioned form, else "0xNN" and a NUL.
std::string encode_dos_attrib(const std::string& existing, uint32_t attributes);

/// The DOS attributes of the host entry at `path` whose stat (links followed) is `st`.
/// Reading never writes anything.
uint8_t read_attributes(const HostCalls& calls, const std::string& path, const struct stat& st, bool dot_name);
/// Reads the stored attributes of the entries of one directory: relative to the
/// directory's descriptor where the kernel offers that, by path where not, and
/// not at all on a file system that has answered that it keeps no user attributes.
struct EntryAttributeReader {
  const HostCalls* calls = &system_host_calls();
  int dir_fd = -1;  ///< the directory open (O_PATH is enough); -1: by path only
  std::string dir;  ///< the directory's host path
  bool relative = true;  ///< false once the kernel refused the relative read
  bool none_kept = false;  ///< the file system of `none_kept_device` answered that it keeps none
  uint64_t none_kept_device = 0;
  uint32_t reads = 0;  ///< extended attribute reads made
};
/// read_attributes for entry `entry` of the reader's directory.
uint8_t read_entry_attributes(EntryAttributeReader& reader, const std::string& entry, const struct stat& st,
                              bool dot_name);
/// read_attributes for entry `name` of the directory open as `dir`, reached
/// beneath the drive's root (Beneath): its stored values are read relative to
/// that directory, so the look sees the entry that a call acting there acts on.
uint8_t read_attributes_in(DosHost& host, int dir, const std::string& name, const struct stat& st, bool dot_name);
/// True when that entry is read-only for DOS (owner write permission off or the stored bit).
bool read_only_in(DosHost& host, int dir, const std::string& name, const struct stat& st);
/// 4301h: sets the read-only, hidden, system and archive bits of `attributes`.
/// A cleared archive bit records the file's modification time and size as
/// they are, or as `archived` gives them (an archive record). False when the
/// entry keeps other attributes than asked (a file system without extended
/// attributes cannot store hidden, system or a cleared archive bit).
bool write_attributes(DosHost& host, const std::string& path, uint8_t attributes, bool dot_name,
                      const std::string* archived = nullptr);
/// At the close of a committed copy: its source's archive record is the one
/// the copy read, kept until 4301h clears that file's archive bit.
void remember_copied_source(DosHost& host, const OpenFile& copy);
/// The archive record kept for host file `host_path` (remember_copied_source),
/// taken away; false when none is kept. A file changed by any program while
/// or after it was copied, or replaced by another under its name, then keeps
/// showing the archive bit (4301h fails, as for any bit that stays).
bool take_copied_record(DosHost& host, const std::string& host_path, std::string& record);
/// A file created or written through the layer shows the archive bit again.
void set_archive(DosHost& host, int fd);
/// False only when the file open as `fd` surely stores no DOS attributes (it
/// then shows the archive bit and no other).
bool stores_dos_attributes(const DosHost& host, int fd);
/// The process's umask, left as it is; read once, at start (DosHost::umask).
mode_t process_umask();
/// True for a device node: it is the machine's, as DOS devices are, and no call
/// deletes, renames or changes it (C: over "/" lists /dev).
bool is_device(const struct stat& st);
