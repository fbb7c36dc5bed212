#pragma once
#include <string>

/// A key's name for the key probe, from its KeyCode: "F1", "Shift-F1",
/// "Ctrl-Home", "Shift-Tab", "Esc", "Ctrl-A", "Alt-X", a printable character
/// as itself (in the code page).
std::string key_name(int key_code);
