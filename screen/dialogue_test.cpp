#include "screen/dialogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/menu.h"
#include "screen/screen.h"
#include "testing/harness.h"

namespace {

// The start-up screen with a menu on row 24 and the hardware cursor in the
// left window at (5, 1).
std::unique_ptr<Machine> dialogue_machine() {
  auto machine = screen_machine();
  Program& program = machine->program;
  const uint8_t menu[] = {kCmdClearMarks, kCmdCopy, kCmdQuit, kCmdEnd};
  show_menu(program, menu);
  // Row 3, column 0 of window 1 is row 5, column 1 of the screen, the position that the tests
  // expect after a restore.
  move_cursor(program, 1, 3, 0);
  place_cursor(program, 1);
  return machine;
}

// Row 24 from column 0: a blank, the text, blanks to the end.
std::string message_row(const std::string& text) {
  std::string row = " " + text;
  // resize also cuts, so a text of more than 79 characters would be compared only as far as the
  // right edge.
  row.resize(80, ' ');
  return row;
}

const std::string kBlankRow(80, ' ');

struct LineResult {
  bool accepted;
  std::string text;
};

LineResult ask(Machine& machine, const char* prompt = "Name: ") {
  TypedLine line;
  std::memset(line.bytes, '#', sizeof line.bytes);
  bool accepted = ask_line(machine.program, prompt, line);
  return {accepted, std::string(line.bytes, strnlen(line.bytes, sizeof line.bytes))};
}

}  // namespace

TEST(AskLine, EnterReturnsWhatWasTypedAndLeavesTheCursorAfterIt) {
  auto machine = dialogue_machine();
  push_text(machine->console, "abc");
  push_key(machine->console, kKeyEnter);
  LineResult result = ask(*machine);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.text, "abc");
  const Video& video = machine->program.video;
  EXPECT_EQ(row_text(video, 24), message_row("Name: abc"));
  EXPECT_EQ(row_text(video, 23), kBlankRow);
  EXPECT_EQ(video.cells[24][8].attr, 0x17);
  EXPECT_EQ(video.cells[24][3].attr, 0x17);  // the menu highlight is gone
  EXPECT_EQ(video.cursor_row, 24);
  // The blank column 0, six columns of prompt and three typed characters put the cursor in column
  // 10.
  EXPECT_EQ(video.cursor_column, 10);
}

TEST(AskLine, EditingKeys) {
  struct Case {
    std::vector<int> keys;
    LineResult want;
  };
  auto keys = [](const std::string& text) { return std::vector<int>(text.begin(), text.end()); };
  auto then = [](std::vector<int> keys, std::initializer_list<int> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  for (const Case& c : {
           Case{{kKeyEnter}, {true, ""}},
           Case{then(keys("abc"), {kKeyEsc}), {false, ""}},
           Case{then(keys("ab"), {kKeyBackspace, 'x', kKeyEnter}), {true, "ax"}},
           Case{{kKeyBackspace, kKeyBackspace, 'q', kKeyEnter}, {true, "q"}},
           Case{then(keys("a"), {kKeyTab, kKeyUp, kKeyLeft, kKeyF1, kKeyShiftTab, 200, 255, 7, 127, 'b', kKeyEnter}),
                {true, "a\x7f" "b"}},
           // Characters beyond ASCII, 200 to 255 among them, are taken as typed.
           Case{{typed_character(0x80), typed_character(0x9A), typed_character(0xD7), typed_character(0xFF), kKeyEnter},
                {true, "\x80\x9A\xD7\xFF"}},
           Case{then(keys(std::string(65, 'x')), {kKeyEnter}), {true, std::string(65, 'x')}},
           // The line is full at 65: more is refused and what was typed stays.
           Case{then(keys(std::string(66, 'x') + "yz"), {kKeyEnter}), {true, std::string(65, 'x')}},
           Case{then(keys(std::string(66, 'x')), {kKeyBackspace, 'k', kKeyEnter}), {true, std::string(64, 'x') + "k"}},
       }) {
    auto machine = dialogue_machine();
    for (int key : c.keys) push_key(machine->console, key);
    LineResult result = ask(*machine);
    EXPECT_EQ(result.accepted, c.want.accepted) << c.want.text;
    EXPECT_EQ(result.text, c.want.text);
    EXPECT_TRUE(machine->console.keys.empty()) << c.want.text;
  }
}

// A full line takes no more: each further character sounds the bell (DOS 02h
// with 07h) and leaves the row and the cursor as they are.
TEST(AskLine, ACharacterPastTheSixtyFifthIsRefusedWithTheBell) {
  auto machine = dialogue_machine();
  push_text(machine->console, std::string(65, 'x'));
  push_text(machine->console, "yz");
  push_key(machine->console, kKeyEnter);
  LineResult result = ask(*machine);
  EXPECT_EQ(result.text, std::string(65, 'x'));
  const std::vector<Snapshot>& shown = machine->console.snapshots;
  ASSERT_EQ(shown.size(), 68u);
  EXPECT_EQ(machine->console.console_output, "\a\a");
  for (int i = 65; i <= 67; ++i) {
    EXPECT_EQ(row_text(shown[i], 24), message_row("Name: " + std::string(65, 'x'))) << i;
    EXPECT_TRUE(same_screen(shown[65], shown[i])) << i;
  }
}

TEST(AskLine, CharactersBeyondAsciiShowAsThemselves) {
  auto machine = dialogue_machine();
  for (uint8_t ch : {0x9A, 0x8B, 0xD7}) push_key(machine->console, typed_character(ch));
  push_key(machine->console, kKeyEnter);
  ask(*machine);
  EXPECT_TRUE(shows(machine->program.video, 24, 7, "\x9A\x8B\xD7", 0x17));
}

TEST(AskLine, BackspaceStepsBackThroughCharactersBeyondTheScreen) {
  // A 60-character prompt leaves columns 61 to 79 for typing: 19 characters show.
  std::string prompt(60, 'P');
  auto machine = dialogue_machine();
  // The three h's fall beyond the right edge. The first three Backspaces therefore remove
  // characters nobody sees and must leave the row alone; the fourth takes the last visible v,
  // leaving 18.
  push_text(machine->console, std::string(19, 'v') + "hhh");
  for (int i = 0; i < 4; ++i) push_key(machine->console, kKeyBackspace);
  push_key(machine->console, kKeyEnter);
  LineResult result = ask(*machine, prompt.c_str());
  EXPECT_EQ(result.text, std::string(18, 'v'));
  const std::vector<Snapshot>& shown = machine->console.snapshots;
  std::string full = message_row(prompt + std::string(19, 'v'));
  EXPECT_EQ(row_text(shown[22], 24), full);  // after the three hidden ones
  for (int i = 23; i <= 25; ++i) EXPECT_EQ(row_text(shown[i], 24), full) << "after backspace " << i - 22;
  EXPECT_EQ(row_text(shown[26], 24), message_row(prompt + std::string(18, 'v')));
  // Column 1 + 60 of prompt + 18 typed = 79, the column just freed.
  EXPECT_EQ(shown[26].cursor_column, 79);
}

TEST(AskLine, EscPutsTheCursorBack) {
  auto machine = dialogue_machine();
  push_text(machine->console, "abc");
  push_key(machine->console, kKeyEsc);
  ask(*machine);
  EXPECT_EQ(machine->program.video.cursor_row, 5);
  EXPECT_EQ(machine->program.video.cursor_column, 1);
}

// Pasted text is typed text at a line prompt: it joins what was typed, takes
// only what the line has room for with one bell for the rest, and is never
// Enter (the terminal reader has cut it at its first line end already).
TEST(AskLine, PastedTextIsTypedText) {
  struct Case {
    std::string typed;
    std::string pasted;
    std::string want;
    std::string bells;
  };
  const Case cases[] = {
      {"", "today", "today", ""},
      {"cd ", "C:\\TOOLS\\", "cd C:\\TOOLS\\", ""},
      {"", "caf\x82", "caf\x82", ""},
      {"", std::string(65, 'p'), std::string(65, 'p'), ""},
      {"", std::string(70, 'p'), std::string(65, 'p'), "\a"},
      {std::string(60, 't'), "pasted", std::string(60, 't') + "paste", "\a"},
      {std::string(65, 't'), "pp", std::string(65, 't'), "\a"},
  };
  for (const Case& c : cases) {
    auto machine = dialogue_machine();
    push_text(machine->console, c.typed);
    push_paste(machine->console, c.pasted);
    push_key(machine->console, kKeyEnter);
    LineResult result = ask(*machine);
    EXPECT_TRUE(result.accepted) << c.pasted;
    EXPECT_EQ(result.text, c.want);
    EXPECT_EQ(machine->console.console_output, c.bells) << c.pasted;
    EXPECT_EQ(row_text(machine->program.video, 24).substr(0, 79), message_row("Name: " + c.want).substr(0, 79));
  }
  // What follows a paste is typed as before: Backspace reaches into it, Esc leaves.
  auto machine = dialogue_machine();
  push_paste(machine->console, "abc");
  push_key(machine->console, kKeyBackspace);
  push_key(machine->console, kKeyEsc);
  EXPECT_FALSE(ask(*machine).accepted);
}

// Anywhere but a line prompt a paste is dropped whole: neither a yes nor the
// key that a message waits for.
TEST(Paste, IsNoKeyOutsideALinePrompt) {
  auto machine = dialogue_machine();
  push_paste(machine->console, "y");
  push_key(machine->console, 'n');
  EXPECT_FALSE(ask_yes_no(machine->program, "Delete C:\\X.TXT? "));
  EXPECT_TRUE(machine->console.keys.empty());
  push_paste(machine->console, "x");
  push_key(machine->console, kKeyF1);
  show_message(machine->program, "Done");
  EXPECT_TRUE(machine->console.keys.empty());
  EXPECT_EQ(machine->console.snapshots.size(), 2u);  // one key wait each
}

TEST(AskYesNo, OnlyYAndLowerCaseYMeanYes) {
  struct Case {
    int key;
    bool yes;
  };
  for (const Case& c : {Case{'Y', true}, Case{'y', true}, Case{'N', false}, Case{'n', false}, Case{kKeyEsc, false},
                        Case{kKeyEnter, false}, Case{kKeyF1, false}, Case{' ', false}}) {
    auto machine = dialogue_machine();
    push_key(machine->console, c.key);
    EXPECT_EQ(ask_yes_no(machine->program, "Delete C:\\X.TXT? "), c.yes) << c.key;
    const Video& video = machine->program.video;
    // The question stays on the row and the answer is not echoed after it; only the cursor goes
    // back.
    EXPECT_EQ(row_text(video, 24), message_row("Delete C:\\X.TXT? "));
    EXPECT_EQ(row_text(video, 23), kBlankRow);
    EXPECT_EQ(video.cursor_row, 5);
    EXPECT_EQ(video.cursor_column, 1);
    // One key decides, with no Enter to confirm it.
    EXPECT_TRUE(machine->console.keys.empty());
  }
}

TEST(ShowMessage, WaitsForOneKeyOfAnyKindAndPutsTheCursorBack) {
  auto machine = dialogue_machine();
  push_key(machine->console, kKeyF1);
  // This second key must still be queued afterwards, which shows that the message took exactly
  // one.
  push_key(machine->console, 'x');
  show_message(machine->program, "Path not found.");
  ASSERT_EQ(machine->console.snapshots.size(), 1u);
  EXPECT_EQ(row_text(machine->console.snapshots[0], 24),
            message_row("Path not found.  Press any key to continue  "));
  EXPECT_EQ(machine->console.keys.size(), 1u);
  EXPECT_EQ(machine->program.video.cursor_row, 5);
  EXPECT_EQ(machine->program.video.cursor_column, 1);
  EXPECT_EQ(row_text(machine->program.video, 24), message_row("Path not found.  Press any key to continue  "));
}

TEST(ShowMessage, AnOverlongTextIsCutAtTheRightEdgeAndInItsLine) {
  std::string text;
  // Cycling through the alphabet makes neighbouring characters differ, so a cut or shift by one
  // place would show in the comparison.
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>('A' + i % 26));
  auto machine = dialogue_machine();
  push_key(machine->console, kKeyEnter);
  show_message(machine->program, text.c_str());
  // After the blank column 0 there is room for 79 characters; the rest of the text and the whole
  // key prompt lie past the edge.
  EXPECT_EQ(row_text(machine->program.video, 24), ' ' + text.substr(0, 79));
  // 130 characters of the text and the 29 of the key prompt were written.
  EXPECT_EQ(screen_window(machine->program, kMessageWindow).cursor_column, 1 + 130 + 29);
}

TEST(ShowStatus, ReturnsAtOnceWithTheCursorAfterTheText) {
  auto machine = dialogue_machine();
  show_status(machine->program, "Copying C:\\A.TXT");
  const Video& video = machine->program.video;
  EXPECT_EQ(row_text(video, 24), message_row("Copying C:\\A.TXT"));
  EXPECT_EQ(row_text(video, 23), kBlankRow);
  EXPECT_EQ(video.cursor_row, 24);
  // The text has 16 characters and starts in column 1, so the cursor ends in column 17.
  EXPECT_EQ(video.cursor_column, 17);
  // A snapshot would mean that a key had been waited for.
  EXPECT_TRUE(machine->console.snapshots.empty());
  // A single blank serves to wipe the status, because both rows are cleared before the new text is
  // written.
  show_status(machine->program, " ");
  EXPECT_EQ(row_text(video, 24), kBlankRow);
}
