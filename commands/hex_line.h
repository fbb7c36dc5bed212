#pragma once
#include <cstdint>

#include "core/bounded_text.h"

/// Bytes on one line of the hex dump.
constexpr int kHexBytes = 16;

/// Two blanks, 16 bytes as "XX " with one more blank after the 4th, 8th and
/// 12th, "    *", the bytes from 20h to 7Eh as themselves and the others as
/// ".", "*  ": 77 characters.
using HexLine = BoundedText<80>;

/// The hex dump's line of the kHexBytes bytes at `bytes`.
void format_hex_line(const uint8_t* bytes, HexLine& line);
