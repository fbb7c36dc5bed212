#pragma once
// A file's extended attributes carried over to the file that takes its place.
struct DosHost;

/// Which extended attributes go with a file.
enum class AttributesTaken {
  /// A move between file systems: each one the target's file system keeps; the
  /// user's own (user.*, the DOS attributes and the archive stamp) must all arrive.
  move,
  /// A replace: each one but the security labels and trusted ones, which the
  /// system gives the new file itself; every one taken must arrive (an ACL among them).
  replace,
};

/// Copies the extended attributes of the file open as `from` to the file open
/// as `to`. False when one that must arrive did not.
bool copy_extended_attributes(DosHost& host, int from, int to, AttributesTaken taken);
