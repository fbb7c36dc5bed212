#include "help/help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/harness.h"
#include "windows/display.h"

namespace {

constexpr const char* kFirstHelpLine = " F1   Help/Dir flip left window";
constexpr const char* kLastHelpLine = " <CR> Execute selected command";

// The first screen's windows: the left one lists files, the right one shows the
// notice, or lists files as well when `right_listing`.
std::unique_ptr<Machine> flip_machine(bool right_listing) {
  auto machine = window_machine();
  Program& program = machine->program;
  give_listing(program, 1, 5);
  draw_window(program, window_record(program, 1).entries, 1);
  if (right_listing) {
    give_listing(program, 2, 5);
    program.windows.current_window = 2;
    draw_window(program, window_record(program, 2).entries, 1);
    program.windows.current_window = 1;
  } else {
    window_record(program, 2).content = kNotice;
    write_product_frame(program);
    show_notice(program);
  }
  return machine;
}

std::string inner_row(Program& program, int w, int row) {
  const ScreenWindow& screen = screen_window(program, w);
  return row_text(program.video, screen.inner_top + row, screen.inner_left, screen.inner_right);
}

std::string padded(const char* text) { return text + std::string(37 - std::strlen(text), ' '); }

// What a window's inner rows show must match its content.
void expect_shows_content(Program& program, int w) {
  switch (window_record(program, w).content) {
    case kListing: EXPECT_EQ(inner_row(program, w, 0).substr(2, 5), "F0001") << "window " << w; break;
    case kHelp: EXPECT_EQ(inner_row(program, w, 1), padded(kFirstHelpLine)) << "window " << w; break;
    case kNotice: EXPECT_EQ(inner_row(program, w, 4), padded("  If you are using this program")); break;
  }
}

}  // namespace

TEST(HelpFlip, ContentsAndCurrentWindowAfterEachKey) {
  struct Case {
    bool right_listing;
    std::vector<int> windows;  // F1 names 1, F2 names 2
    uint16_t left, right;
    int current;
  };
  const Case cases[] = {
      {false, {2}, kListing, kHelp, 1},           // F2 replaces the notice
      {false, {1}, kListing, kHelp, 1},           // F1 too: the help goes where the notice is
      {false, {2, 1}, kListing, kHelp, 1},        // then nothing changes
      {false, {2, 2}, kListing, kHelp, 1},
      {true, {1}, kHelp, kListing, 2},            // help in the current window moves the cursor over
      {true, {1, 1}, kListing, kListing, 2},      // and F1 again brings the listing back
      {true, {2}, kListing, kHelp, 1},
      {true, {1, 2}, kListing, kHelp, 1},         // help swaps over and the left window is current again
      {true, {2, 1}, kHelp, kListing, 2},
      {true, {2, 2}, kListing, kListing, 1},
  };
  for (const Case& c : cases) {
    auto machine = flip_machine(c.right_listing);
    Program& program = machine->program;
    std::string keys;
    for (int w : c.windows) {
      help_flip(program, w);
      keys += " F" + std::to_string(w);
    }
    SCOPED_TRACE((c.right_listing ? "two listings," : "notice,") + keys);
    EXPECT_EQ(window_record(program, 1).content, c.left);
    EXPECT_EQ(window_record(program, 2).content, c.right);
    EXPECT_EQ(program.windows.current_window, c.current);
    for (int w : {1, 2}) expect_shows_content(program, w);
  }
}

TEST(HelpFlip, WindowWithoutDirectoryKeepsTheHelpText) {
  auto machine = flip_machine(false);
  Program& program = machine->program;
  help_flip(program, 2);
  Video before = program.video;
  for (int w : {1, 2}) help_flip(program, w);
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(row_text(program.video, row), row_text(before, row)) << row;
}

TEST(HelpFlip, HelpTextRowsAndAttribute) {
  for (bool colour : {true, false}) {
    auto machine = window_machine(colour);
    Program& program = machine->program;
    give_listing(program, 1, 5);
    give_listing(program, 2, 5);
    help_flip(program, 2);
    EXPECT_EQ(inner_row(program, 2, 0), std::string(37, ' '));
    EXPECT_EQ(inner_row(program, 2, 1), padded(kFirstHelpLine));
    EXPECT_EQ(inner_row(program, 2, 11), padded("           Shift Commands"));
    EXPECT_EQ(inner_row(program, 2, 19), padded(kLastHelpLine));
    EXPECT_EQ(program.video.cells[3][42].attr, colour ? 0x1F : 0x0F);
  }
}

TEST(HelpFlip, TwoLineTitleMovesTheHelpTextUpARow) {
  auto machine = flip_machine(true);
  Program& program = machine->program;
  put_title(program, 2, "C:\\PROGRAMS\\WORDPROC\\LETTERS.OLD\\CLIENTS\\NORTH", 0x70);
  std::string status = row_text(program.video, 22, 41, 79);
  help_flip(program, 2);
  EXPECT_EQ(inner_row(program, 2, 0), padded(kFirstHelpLine));
  EXPECT_EQ(inner_row(program, 2, 18), padded(kLastHelpLine));
  EXPECT_EQ(row_text(program.video, 22, 41, 79), status);
}

TEST(Notice, RowsOfTheRightWindow) {
  auto machine = flip_machine(false);
  Program& program = machine->program;
  EXPECT_EQ(row_text(program.video, 1, 42, 78), padded("       B.EXE Brimstave vs 3.52"));
  EXPECT_EQ(inner_row(program, 2, 5), padded("   and find it to be of value,"));
  EXPECT_EQ(inner_row(program, 2, 7), padded("      will be appreciated."));
  EXPECT_EQ(inner_row(program, 2, 18), padded("       Press <F2> for help"));
  for (int row : {0, 1, 2, 3, 6, 8, 12, 13, 16, 17, 19}) EXPECT_EQ(inner_row(program, 2, row), std::string(37, ' ')) << row;
  for (int row : {9, 10, 11}) {
    std::string line = inner_row(program, 2, row);
    EXPECT_EQ(line.substr(0, 10), std::string(10, ' ')) << row;
    EXPECT_NE(line[10], ' ') << row;
  }
  EXPECT_NE(inner_row(program, 2, 10).find("man brimstave"), std::string::npos);  // where a user reads on
  EXPECT_EQ(program.video.cells[2 + 4][44].attr, 0x1F);
  EXPECT_LE(std::strlen(kMakerLine), 37u);
  EXPECT_NE(row_text(program.video, 22, 42, 78), std::string(37, ' '));
}
