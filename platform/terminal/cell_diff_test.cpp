#include "platform/terminal/cell_diff.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Screens {
  Cell shown[kScreenRows][kScreenColumns];
  Cell wanted[kScreenRows][kScreenColumns];
};

std::string runs_text(const std::vector<CellRun>& runs) {
  std::string text;
  for (const CellRun& r : runs) text += std::to_string(r.row) + ":" + std::to_string(r.column) + "+" + std::to_string(r.length) + " ";
  return text;
}

TEST(CellDiff, SameScreenSendsNothing) {
  Screens s;
  EXPECT_TRUE(changed_runs(s.shown, s.wanted).empty());
}

TEST(CellDiff, ChangedCellsFormRunsThatStopAtRowEnds) {
  Screens s;
  s.wanted[0][3].ch = 'A';
  s.wanted[0][4].ch = 'B';
  s.wanted[0][6].attr = 0x70;  // an attribute alone is a change
  s.wanted[1][79].ch = 'C';
  s.wanted[2][0].ch = 'D';
  s.wanted[24][79].ch = 'E';
  EXPECT_EQ(runs_text(changed_runs(s.shown, s.wanted)), "0:3+2 0:6+1 1:79+1 2:0+1 24:79+1 ");
}

TEST(CellDiff, WholeRowChanged) {
  Screens s;
  for (Cell& cell : s.wanted[12]) cell.attr = 0x17;
  EXPECT_EQ(runs_text(changed_runs(s.shown, s.wanted)), "12:0+80 ");
}

}  // namespace
