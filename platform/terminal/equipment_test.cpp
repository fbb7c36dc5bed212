#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_console.h"

namespace {

// Sets TERM and NO_COLOR (nullptr: unset) for one reading of the equipment word.
uint16_t equipment_with(const char* term, const char* no_color) {
  const char* old_term = std::getenv("TERM");
  std::string saved = old_term != nullptr ? old_term : "";
  setenv("TERM", term, 1);
  if (no_color != nullptr) setenv("NO_COLOR", no_color, 1);
  else unsetenv("NO_COLOR");
  uint16_t word = terminal_equipment_word();
  unsetenv("NO_COLOR");
  if (old_term != nullptr) setenv("TERM", saved.c_str(), 1);
  else unsetenv("TERM");
  return word;
}

TEST(EquipmentWord, MonochromeWithoutColoursOrWithNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    uint16_t word;
  };
  for (const Case& c : {Case{"xterm-256color", nullptr, kEquipmentColour}, Case{"linux", nullptr, kEquipmentColour},
                        Case{"xterm-256color", "1", kEquipmentMonochrome},
                        Case{"xterm-256color", "", kEquipmentColour},  // set but empty does not count
                        Case{"xterm-mono", nullptr, kEquipmentMonochrome}, Case{"vt100", nullptr, kEquipmentMonochrome},
                        Case{"no-such-terminal", nullptr, kEquipmentMonochrome}})
    EXPECT_EQ(equipment_with(c.term, c.no_color), c.word) << c.term << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)");
}

}  // namespace
