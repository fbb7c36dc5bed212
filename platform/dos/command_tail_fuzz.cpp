// Fuzzes the splitting of Execute's command line: the input is the line. The
// words, written again with quotes wherever the rules need them, must split
// into the same words; a line without quotes must split at its blanks and tabs
// alone; the tail the line makes (count byte, at most 126 characters) must be
// read within its own bytes, giving as many arguments as its text has words.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/command_tail.h"

namespace {

constexpr size_t kLongestTail = 126;

[[noreturn]] void fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: line \"%s\"\n", what, line.c_str());
  std::abort();
}

// A word as the line may hold it: within quotes, a quote written \", and any
// backslashes that end the word after the closing quote (a backslash before
// a quote would make it a quote of the word).
std::string quoted(const std::string& word) {
  size_t body = word.find_last_not_of('\\') + 1;  // 0 for a word of backslashes only
  std::string text = "\"";
  for (size_t i = 0; i < body; ++i) {
    if (word[i] == '"') text += '\\';
    text += word[i];
  }
  return text + "\"" + word.substr(body);
}

// The words of a line without quotes, by its blanks and tabs alone.
std::vector<std::string> blank_separated(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The tail of `line` in exactly its own bytes, so that a read past them is seen.
void check_tail(const std::string& line) {
  size_t length = std::min(line.size(), kLongestTail);
  std::unique_ptr<uint8_t[]> tail(new uint8_t[length + 1]);
  tail[0] = static_cast<uint8_t>(length);
  std::memcpy(tail.get() + 1, line.data(), length);
  std::string text = line.substr(0, length);
  text = text.substr(0, text.find('\r'));
  if (tail_arguments(tail.get()).size() != split_command_line(text).size())
    fail("the tail's arguments are not its words", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = split_command_line(line);
  std::string again;
  for (const std::string& word : words) again += (again.empty() ? "" : " ") + quoted(word);
  if (split_command_line(again) != words) fail("the words written again split otherwise", line);
  if (line.find('"') == std::string::npos && words != blank_separated(line))
    fail("a line without quotes split otherwise than at its blanks", line);
  check_tail(line);
  return 0;
}
