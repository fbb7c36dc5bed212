#include "screen/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/screen.h"
#include "testing/harness.h"

namespace {

struct Placed {
  const char* label;
  int column;
};

// Row 24 as a list's labels placed at their columns should show it.
std::string expected_row(const std::vector<Placed>& placed) {
  std::string row(80, ' ');
  for (const Placed& p : placed) row.replace(p.column, std::strlen(p.label), p.label);
  return row;
}

std::vector<uint8_t> ended(std::vector<uint8_t> ids) {
  ids.push_back(kCmdEnd);
  return ids;
}

}  // namespace

TEST(Menu, LabelsStandAtTheirColumns) {
  struct Case {
    std::vector<uint8_t> list;
    std::vector<Placed> placed;
  };
  const std::vector<Case> cases = {
      {{9, 1, 2, 12, 10, 13, 16, 15, 14, 17},
       {{"Clear_marks", 3}, {"Copy", 15}, {"Delete", 20}, {"Backup", 27}, {"Move", 34}, {"Rename", 39},
        {"Execute", 46}, {"Shell", 54}, {"View", 60}, {"Quit", 65}}},
      {{9, 1, 2, 12, 10, 13, 14, 17},
       {{"Clear_marks", 3}, {"Copy", 17}, {"Delete", 24}, {"Backup", 33}, {"Move", 42}, {"Rename", 49},
        {"View", 58}, {"Quit", 65}}},
      {{3, 4, 20}, {{"Marked entries", 1}, {"Current entry", 29}, {"All", 56}}},
      {{4, 20}, {{"Current entry", 1}, {"All", 28}}},
      {{19, 18}, {{"Text Dump", 1}, {"Hex Dump", 24}}},
      {{3}, {{"Marked entries", 1}}},
      {{4}, {{"Current entry", 1}}},
      {{20}, {{"All", 1}}},
      {{18}, {{"Hex Dump", 1}}},
      {{19}, {{"Text Dump", 1}}},
  };
  for (const Case& c : cases) {
    auto machine = screen_machine(true);
    Program& program = machine->program;
    show_menu(program, ended(c.list).data());
    EXPECT_EQ(row_text(program.video, 24), expected_row(c.placed)) << c.placed[0].label << " first";
    EXPECT_EQ(row_text(program.video, 23), std::string(80, ' '));
    for (size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(program.menu.menu_columns[i] + 1, c.placed[i].column) << c.placed[i].label;
      EXPECT_EQ(program.menu.menu_list[i], c.list[i]);
    }
    EXPECT_EQ(program.menu.menu_list[c.list.size()], kCmdEnd);
    EXPECT_EQ(program.menu.menu_selection, 0);
    EXPECT_EQ(selected_command(program), c.list[0]);
  }
}

TEST(Menu, HighlightAttributesAndTheCursorStaysInTheWindow) {
  for (bool colour : {true, false}) {
    auto machine = screen_machine(colour);
    Program& program = machine->program;
    move_cursor(program, 1, 4, 0);
    place_cursor(program, 1);
    show_menu(program, ended({9, 1, 2, 12, 10, 13, 14, 17}).data());
    uint8_t plain = colour ? 0x17 : 0x07;
    const Cell* row = program.video.cells[24];
    for (int column = 3; column < 14; ++column) EXPECT_EQ(row[column].attr, 0x70) << column;
    EXPECT_EQ(row[14].attr, plain);
    EXPECT_EQ(row[17].attr, plain);
    EXPECT_EQ(row[0].attr, plain);
    EXPECT_EQ(program.video.cells[23][40].attr, plain);

    step_menu(program, kKeyTab);
    EXPECT_EQ(row[3].attr, plain);
    for (int column = 17; column < 21; ++column) EXPECT_EQ(row[column].attr, 0x70) << column;
    EXPECT_EQ(row[21].attr, plain);
    EXPECT_EQ(program.video.cursor_row, 6);
    EXPECT_EQ(program.video.cursor_column, 1);
  }
}

TEST(Menu, StepWrapsAtBothEnds) {
  struct Case {
    std::vector<uint8_t> list;
    std::vector<KeyCode> keys;
    int selection;
  };
  const std::vector<uint8_t> scope = {3, 4, 20};
  for (const Case& c : {Case{scope, {kKeyShiftTab}, 2}, Case{scope, {kKeyTab}, 1}, Case{scope, {kKeySpace}, 1},
                        Case{scope, {kKeyTab, kKeySpace, kKeyTab}, 0}, Case{scope, {kKeyShiftTab, kKeyShiftTab}, 1},
                        Case{scope, {kKeyTab, kKeyEnter, 'x', kKeyDown, kKeyF1}, 1}, Case{{20}, {kKeyTab}, 0},
                        Case{{20}, {kKeySpace}, 0}, Case{{20}, {kKeyShiftTab}, 0}}) {
    auto machine = screen_machine(true);
    Program& program = machine->program;
    show_menu(program, ended(c.list).data());
    for (KeyCode key : c.keys) step_menu(program, key);
    EXPECT_EQ(program.menu.menu_selection, c.selection) << c.list.size() << " items, " << c.keys.size() << " keys";
    int column = program.menu.menu_columns[c.selection] + 1;
    EXPECT_EQ(program.video.cells[24][column].attr, 0x70);
    int highlighted = 0;
    for (const Cell& cell : program.video.cells[24]) highlighted += cell.attr == 0x70;
    EXPECT_EQ(highlighted, static_cast<int>(std::strlen(program.menu.command_labels[selected_command(program)])));
  }
}

TEST(Menu, ShowingAListAgainHighlightsItsFirstItem) {
  auto machine = screen_machine(true);
  Program& program = machine->program;
  show_menu(program, ended({3, 4, 20}).data());
  step_menu(program, kKeyTab);
  show_menu(program, ended({19, 18}).data());
  EXPECT_EQ(selected_command(program), kCmdTextDump);
  EXPECT_EQ(row_text(program.video, 24), expected_row({{"Text Dump", 1}, {"Hex Dump", 24}}));
  EXPECT_EQ(program.video.cells[24][24].attr, 0x17);
  EXPECT_EQ(program.menu.menu_list[2], kCmdEnd);
}
