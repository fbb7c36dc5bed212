#pragma once

/// A NUL-terminated text in a buffer of `Capacity` bytes, the NUL included, so a
/// 160-byte line is a BoundedText<160>. Appends never write past the buffer: they
/// keep what fits, set `cut` and report that they had to cut. The text ends at
/// its first NUL, so it may be edited in place through `bytes`.
template <int Capacity>
struct BoundedText {
  static_assert(Capacity > 0, "a text needs room for its NUL");
  char bytes[Capacity] = {};
  bool cut = false;  ///< an append did not fit whole; stays set
};

/// Appends each part up to its NUL, in order; false when they did not all fit
/// whole (what fitted is kept).
template <int Capacity, typename... Parts>
bool append_text(BoundedText<Capacity>& text, const Parts*... parts) {
  auto append_one = [&text](const char* more) {
    // The scan stops at the last byte, the NUL of a full text, so that even a
    // text edited in place without a NUL is neither read nor written past.
    int end = 0;
    while (end < Capacity - 1 && text.bytes[end] != '\0') ++end;
    for (; *more != '\0'; ++more) {
      if (end == Capacity - 1) {
        text.cut = true;
        return false;
      }
      text.bytes[end++] = *more;
      text.bytes[end] = '\0';
    }
    return true;
  };
  return (append_one(parts) && ...);
}

/// Copies `from` into a plain buffer of `capacity` bytes (the NUL included),
/// such as a path block or an entry's name field; keeps what fits and returns
/// false when it had to cut.
inline bool copy_text(char* to, int capacity, const char* from) {
  int end = 0;
  for (; from[end] != '\0'; ++end) {
    if (end == capacity - 1) {
      to[end] = '\0';
      return false;
    }
    to[end] = from[end];
  }
  to[end] = '\0';
  return true;
}
