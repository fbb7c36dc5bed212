#pragma once
// The arguments a host program gets from a DOS command tail.
#include <cstdint>
#include <string>
#include <vector>

/// The words of a command line as a DOS C program's start-up code splits it:
/// blanks and tabs separate, double quotes group words (also within one), \"
/// is a quote; every other character, a backslash too, stands for itself.
std::vector<std::string> split_command_line(const std::string& line);

/// The host arguments of a command tail (count byte, at most 126 characters,
/// CR): its words up to the CR, each in its host spelling; none for no tail.
std::vector<std::string> tail_arguments(const uint8_t* tail);
