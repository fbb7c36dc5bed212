#include "platform/dos/command_tail.h"

#include <algorithm>

#include "platform/dos/names.h"

namespace {

constexpr size_t kLongestTail = 126;

}  // namespace

std::vector<std::string> split_command_line(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if ((ch == ' ' || ch == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (ch == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      word += '"';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
    } else {
      word += ch;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::vector<std::string> tail_arguments(const uint8_t* tail) {
  std::vector<std::string> arguments;
  if (tail == nullptr) return arguments;
  std::string text(reinterpret_cast<const char*>(tail + 1), std::min<size_t>(tail[0], kLongestTail));
  for (const std::string& word : split_command_line(text.substr(0, text.find('\r'))))
    arguments.push_back(host_spelling(word));
  return arguments;
}
