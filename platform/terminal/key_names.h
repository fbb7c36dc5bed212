#pragma once
#include <string>

/// A key's name for the key probe, from its KeyCode: "F1", "Shift-F1",
/// "Ctrl-Home", "Shift-Tab", "Esc", "Ctrl-A", "Alt-X", a printable character
/// as itself (in the code page).
std::string key_name(int key_code);
/// Input that is no key, as the key probe shows it: its bytes, Esc as "ESC",
/// a blank as "SP", printable ASCII as itself, every other byte in hex
/// ("07h", "FFh"), separated by blanks.
std::string input_name(const std::u32string& bytes);
