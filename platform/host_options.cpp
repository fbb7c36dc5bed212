#include "platform/host_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/byte_figure.h"
#include "platform/utf8.h"

namespace {

bool parse_bytes(const std::string& text, uint32_t limit, uint32_t& value) {
  uint64_t parsed = 0;
  if (!parse_byte_figure(text, limit, parsed)) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// The tail as DOS builds it from its arguments: each one after a blank, cut at 126 characters.
std::string build_command_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  // The leading blank counts towards the 126, and the cut may fall inside a word.
  if (tail.size() > 126) tail.resize(126);
  return tail;
}

// A lone M (or /M, either case) is always the monochrome letter of the tail,
// even where a directory of that name exists.
bool is_monochrome_switch(const std::string& arg) {
  return arg == "m" || arg == "M" || arg == "/m" || arg == "/M";
}

// stat follows links, so a link to a directory counts as one, and a relative name is looked up
// from the current directory. On success `st` holds the identity that sort_arguments compares.
bool is_directory(const std::string& arg, struct stat& st) {
  return !arg.empty() && stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An argument written as a path (a slash in it, or a leading ~ or .) is meant
// as a directory: a mistyped one must not pass silently into the tail.
bool looks_like_path(const std::string& arg) {
  return arg.find('/') != std::string::npos || arg[0] == '~' || arg[0] == '.';
}

// The arguments after the options: the first that names a directory is the
// start directory, a second one the right window's; the rest is the tail.
bool sort_arguments(int first, int argc, const char* const* argv, HostOptions& options, std::string& error) {
  std::vector<std::string> tail;
  struct stat start = {};
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    struct stat st;
    bool directory = is_directory(arg, st);
    if (!is_monochrome_switch(arg) && !directory && looks_like_path(arg)) {
      error = "no such directory: " + arg;
      return false;
    }
    if (is_monochrome_switch(arg) || !options.second_dir.empty() || !directory) {
      tail.push_back(arg);
    } else if (options.start_dir.empty()) {
      options.start_dir = arg;
      start = st;
    } else if (st.st_dev == start.st_dev && st.st_ino == start.st_ino) {
      error = arg + " is the start directory " + options.start_dir + " again; the two windows show two directories";
      return false;
    } else {
      options.second_dir = arg;
    }
  }
  options.command_tail = build_command_tail(tail);
  return true;
}

// The text after "name=", or "" when `arg` is `name` alone (a value is then missing).
bool option_text(const std::string& arg, const std::string& name, std::string& text) {
  if (arg == name) {
    text.clear();
    return true;
  }
  // The "=" belongs to the prefix compared, so "--memoryx=5" is not taken for --memory.
  if (arg.rfind(name + "=", 0) != 0) return false;
  text = arg.substr(name.size() + 1);
  return true;
}

// "name=value" or "name value"; `name` last on the line takes "", so that its
// own message says what it takes.
bool take_value(const std::string& arg, const std::string& name, int& i, int argc, const char* const* argv,
                std::string& value) {
  // The next argument is taken whatever it looks like, even with "--" in front. Advancing the
  // caller's `i` keeps the loop from reading the value again as an argument of its own.
  if (arg == name && i + 1 < argc) {
    value = argv[++i];
    return true;
  }
  return option_text(arg, name, value);
}

}  // namespace

bool parse_host_options(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  int i = 1;
  std::vector<std::string> given;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    // Each option once (--drive once per drive): which of two would count is
    // nothing the user should have to guess.
    std::string name = arg.substr(0, arg.find('='));
    if (name != "--drive" && std::find(given.begin(), given.end(), name) != given.end()) {
      error = name + " is given twice";
      return false;
    }
    given.push_back(name);
    if (arg == "--help") {
      options.show_help = true;
    } else if (arg == "--version") {
      options.show_version = true;
    } else if (arg == "--keys") {
      options.key_probe = true;
    } else if (arg == "--no-sync") {
      options.no_sync = true;
    } else if (option_text(arg, "--memory", value)) {
      options.memory_given = true;
      if (!parse_bytes(value, kMemoryLimit, options.memory_bytes)) {
        error = "--memory takes a number of bytes (with K or M) from 0 to 1048576";
        return false;
      }
    } else if (option_text(arg, "--pool", value)) {
      uint32_t pool_bytes = 0;
      if (!parse_bytes(value, kPoolLimit, pool_bytes)) {
        error = "--pool takes a number of bytes (with K or M) up to 67108864";
        return false;
      }
      options.pool_bytes = pool_bytes;
    } else if (option_text(arg, "--last-dir", value)) {
      if (value.empty()) {
        error = "--last-dir takes a file name";
        return false;
      }
      options.last_dir_file = value;
    } else if (take_value(arg, "--drive", i, argc, argv, value)) {
      DriveMount mount;
      if (!parse_drive_option(value, mount, error)) return false;
      options.drives.push_back(mount);
    } else {
      error = "unknown option " + arg + " (see --help)";
      return false;
    }
  }
  return sort_arguments(i, argc, argv, options, error);
}

void report_start_failure(const std::string& message) {
  std::fprintf(stderr, "brimstave: %s\n", escaped_controls(message).c_str());
}

const char* host_usage() {
  return "Usage: brimstave [HOST OPTIONS] [--] [DIR [DIR2]] [COMMAND TAIL]\n"
         "\n"
         "A two-window file manager with DOS semantics for an 80x25 text screen.\n"
         "The first argument that names a directory is where the program starts, a\n"
         "second one is shown in the right window; an argument written as a path\n"
         "(a slash in it, or a leading ~ or .) that names no directory is refused.\n"
         "Every other argument is the DOS command tail. A letter M or m anywhere in\n"
         "the tail (a lone m or /m always counts) selects monochrome attributes, as\n"
         "NO_COLOR does.\n"
         "\n"
         "Host options:\n"
         "  --memory=BYTES   DOS memory left after loading, 0 to 1048576 (default 589824)\n"
         "  --pool=BYTES     memory pool size, up to 67108864; without --memory or\n"
         "                   --pool the pool grows as large directories need, to 64 MiB\n"
         "                   (BYTES here and below: a number, or one with K or M: 64K)\n"
         "  --drive=L=DIR[,label=NAME][,cluster=BYTES][,free=BYTES][,readonly]\n"
         "                   show host directory DIR as drive L (repeatable; a comma\n"
         "                   in DIR is written \\,);\n"
         "                   without it, C: is the host root /\n"
         "  --last-dir=FILE  at Quit, write the host path of the current window's\n"
         "                   directory into FILE (for a shell function that goes there)\n"
         "  --no-sync        do not wait for a file's data to reach the disk before a\n"
         "                   replace, a move between file systems or Backup's clearing\n"
         "                   of an archive bit (faster, for scratch space; a power cut\n"
         "                   may then lose a file)\n"
         "  --keys           show the code of each key pressed (Q twice ends)\n"
         "  --help, --version\n"
         "Each option is given at most once (--drive once for each drive letter),\n"
         "and so is each setting of a --drive.\n"
         "\n"
         "Keys: cursor keys move, Left/Right switch windows, F1/F2 help, F3/F4 open\n"
         "a directory, F5/F6 type a path, F7/F8 and Shift-F7/F8 sort, F9 mark, F10 make\n"
         "a directory, Tab/Space/Shift-Tab and Enter use the menu, I shows the host's\n"
         "facts of an entry, / finds an entry by name, + and - mark and unmark files\n"
         "by a pattern, Q quits.\n"
         "Pasted text is typed text where a line is typed, and does nothing elsewhere.\n";
}

const char* host_version() { return "brimstave 3.52\n"; }
