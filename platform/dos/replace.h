#pragma once
// How 3Ch makes a file and how its close names it. A file has no name of its
// own until it is whole: it is made unnamed (O_TMPFILE) in the directory where
// it will live and linked under its name at its close, so that neither a
// failure nor a kill leaves a partial file under a user's name. Where the file
// system has no unnamed files it is written as a named temporary,
// `.brimstave-partial-XXXXXX`, which only a kill while it exists can leave.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/dos/host.h"

/// The name every named temporary starts with.
constexpr char kPartialPrefix[] = ".brimstave-partial-";

/// What open_created_file made.
enum class MadeFile {
  apart,     ///< `file.fd` is the new file, written apart from the name it will have
  in_place,  ///< the old file must be emptied and written in place (see open_created_file)
  failed,    ///< nothing made: the create fails and an old file stays as it was
};

/// Makes the file 3Ch writes for host path `host_path`. `old` is the file it
/// replaces as reached beneath the drive's root (links followed, its stat
/// looked at), where the new file takes its place; null for a new name.
/// `mode`: the permission bits of a new file (under the umask). A replace writes beside the
/// file a link leads to, so the link stays a link, and its new file keeps the
/// old one's owner and group where this process may set them, its ACL and
/// extended attributes (not the security labels and trusted ones) and its
/// permission bits. Only a file with other hard links (which must go on
/// sharing its contents) and one in a directory this user cannot write are
/// written in place; any other failure to make the new file (no space, no
/// inode, a quota, too many open files) fails. Fills `file`'s fd, placing,
/// place_path and temp_path.
MadeFile open_created_file(DosHost& host, const std::string& host_path, std::shared_ptr<Beneath> old, mode_t mode,
                           OpenFile& file);
/// The host path that 3Ch and 4301h act on while the created file is open:
/// its named temporary, its unnamed file through /proc, or its name.
std::string created_file_path(const OpenFile& file);
/// The close of a file open_created_file made: when `whole`, it gets its name
/// (a new name only where no entry is, an old file replaced in one rename);
/// then its descriptor is closed. Where a rename replaces an old file, when
/// `durable` or when 68h committed it, its data is synced before it gets its
/// name, and its directory after (a committed file's at the next 0Dh). False
/// when it did not get its name: nothing of it is left, and an old file stays
/// as it was. A file written in place is only closed (synced first when
/// committed).
bool close_created_file(DosHost& host, OpenFile& file, bool whole, bool durable);
/// After Ctrl-C or a terminating signal, the descriptor already closed: what
/// the file left under a name goes (its named temporary, or a file being
/// written in place), unless another program has put another file there.
void drop_created_file(DosHost& host, const OpenFile& file);
