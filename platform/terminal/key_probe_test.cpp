#include <gtest/gtest.h>

#include <string>

#include "core/keyboard.h"
#include "platform/terminal/terminal_console.h"
#include "testing/harness.h"

namespace {

TEST(KeyProbeScreen, ListsKeysScrollingAtTheBottomUntilQTwice) {
  HeadlessConsole console;
  Video video;
  push_key(console, kKeyShiftF1);
  push_text(console, "q");  // one Q, then another key: not the end
  for (int i = 0; i < 25; ++i) push_key(console, 'a' + i);
  push_text(console, "Qq");
  ASSERT_EQ(run_key_probe(console, video), 0);
  EXPECT_TRUE(console.keys.empty());
  const Snapshot& last = console.snapshots.back();
  EXPECT_TRUE(shows(last, 0, 0, " Key probe:", 0x70));
  EXPECT_EQ(last.cells[0][79].attr, 0x70);
  // 28 lines shown on rows 2 to 24: the first five have scrolled away.
  EXPECT_TRUE(shows(last, 2, 0, "KeyCode 100  d ", 0x07));
  EXPECT_TRUE(shows(last, 23, 0, "KeyCode 121  y "));
  EXPECT_TRUE(shows(last, 24, 0, "KeyCode 81  Q "));
  EXPECT_EQ(console.snapshots[1].cursor_row, 3);  // the cursor waits at the next line
  EXPECT_TRUE(shows(console.snapshots[1], 2, 0, "KeyCode 284  Shift-F1 "));
}

TEST(KeyProbeScreen, CtrlCEndsWithStatus130) {
  HeadlessConsole console;  // no keys: the headless console reports Ctrl-C
  Video video;
  EXPECT_EQ(run_key_probe(console, video), 130);
}

}  // namespace
