#include "testing/harness.h"

std::vector<int> key_script(std::initializer_list<ScriptItem> items) {
  std::vector<int> keys;
  for (const ScriptItem& item : items) {
    if (item.text.empty()) keys.push_back(item.key);
    for (char ch : item.text) keys.push_back(static_cast<uint8_t>(ch));
  }
  return keys;
}
