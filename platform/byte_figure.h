#pragma once
// Byte figures of the host options: a number of bytes, plain or with K or M.
#include <cstdint>
#include <string>

/// `text` as a number of bytes: digits, then K (1,024) or M (1,048,576) in
/// either case or nothing; false for anything else, or for more than `limit`.
bool parse_byte_figure(const std::string& text, uint64_t limit, uint64_t& value);
