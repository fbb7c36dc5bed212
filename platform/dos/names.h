#pragma once
// DOS names of host entries: the PC code page form of a host name, 8.3
// validity, aliases with numeric tails, and DOS wildcard matching.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The upper-case PC code page form of a UTF-8 host name. Characters the code
/// page lacks (and bytes that are not UTF-8) become "_" and set `lossy`.
std::string fold_host_name(const std::string& host, bool& lossy);
/// The UTF-8 host spelling of a DOS name in the PC code page.
std::string host_spelling(const std::string& dos);
/// The host spellings of one character each that fold to character `c` of a
/// DOS name without loss: its own, and its small letter where it is a capital.
std::vector<std::string> spellings_folding_to(uint8_t c);
/// Upper case as DOS folds a name typed by the program: a to z and the code
/// page letters that have a capital.
std::string dos_upper(const std::string& name);
/// True for an upper-case 8.3 name of allowed characters that is no device name.
bool is_valid_dos_name(const std::string& name);
/// True for CON, NUL, PRN, AUX, CLOCK$, COM1-9 and LPT1-9, with any extension.
bool is_device_name(const std::string& name);
/// The basis of an alias as the FAT rules build it: spaces and leading dots
/// dropped, the last dot's extension kept, disallowed characters as "_",
/// `base` at most 8 and `extension` at most 3 characters.
void alias_basis(const std::string& folded, std::string& base, std::string& extension);
/// The alias with numeric tail `tail` (1, 2, ...): base cut so that base~N fits 8.
std::string alias_with_tail(const std::string& base, const std::string& extension, int tail);

/// An 8.3 pattern as DOS expands it: 11 characters, "?" matching anything.
struct NamePattern {
  char field[11];
  bool wild = false;  ///< holds "?" or "*"
};
/// Expands a DOS file name pattern ("*" fills its field with "?"); false when
/// it is no valid pattern.
bool make_pattern(const std::string& text, NamePattern& pattern);
/// True when the DOS name (or "." or "..") matches the pattern.
bool pattern_matches(const NamePattern& pattern, std::string_view name);
