#pragma once
// The text dump's lines: cut at carriage returns and line feeds, tabs
// expanded, every byte printable, carried from one block to the next.
#include <cstdint>

#include "core/bounded_text.h"

/// A line this long is for the hex dump.
constexpr int kLongLine = 500;

/// The line being built. It grows a character at a time, so its length is
/// kept; the long-line limit stops it before a tab can take it past its room.
struct TextLine {
  BoundedText<515> text;
  int length = 0;
};
static_assert(kLongLine - 1 + 3 < 515, "a tab after 499 characters still fits");

/// Where the cutting stands between blocks: the line being built, whether a
/// line end came last (a CR or LF right after it pairs with it, also across a
/// block boundary) and whether `line` is a whole line already shown.
struct TextLines {
  TextLine line;
  bool may_pair = false;
  bool line_ended = false;
};

/// What walking a block came to.
enum class TextStep {
  block_used,  ///< every byte taken; an unended line stays in `line`
  line_ended,  ///< `line` holds a whole line; the next walk starts a new one
  too_long,    ///< `line` reached kLongLine characters without a line end
};

/// Walks `block` from `at` (moved past what it took) to the next line end,
/// the end of the block or the long-line limit.
TextStep take_text_bytes(TextLines& lines, const uint8_t* block, uint16_t count, uint16_t& at);
