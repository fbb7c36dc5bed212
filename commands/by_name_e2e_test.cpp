// The host extensions and typed text in the built program, in tmux panes of
// 25 rows and of 24 (where a screen that writes on row 23 shows its rows 1 to
// 24): I, /, + and - on the message rows, a full line kept, characters beyond
// ASCII typed at a prompt and at the menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/tmux_pane.h"

namespace {

// The pane's last two rows: the screen's rows 23 and 24 on both heights.
struct MessageRows {
  std::string upper, lower;
};

MessageRows message_rows(const TmuxPane& pane) {
  std::vector<std::string> rows = pane.rows();
  if (rows.size() < 2) return {};
  return {rows[rows.size() - 2], rows.back()};
}

bool lower_row_starts(const TmuxPane& pane, const std::string& text) {
  return pane.wait_for([&](const std::string&) { return message_rows(pane).lower.rfind(text, 0) == 0; });
}

bool some_row_holds(const TmuxPane& pane, const std::string& text) { return pane.wait_for_text(text); }

class HostKeysEndToEnd : public testing::TestWithParam<int> {};

TEST_P(HostKeysEndToEnd, InfoFindAndSelectOnTheMessageRows) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  pane.height = GetParam();
  for (int i = 1; i <= 30; ++i) make_file(pane.tree, "work/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat", 2000);
  make_file(pane.tree, "work/Annual Report.docx", 3000, Stamp{2026, 5, 20, 14, 3});
  std::filesystem::permissions(pane.tree.root / "work/Annual Report.docx",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  pane.start("TERM=tmux-256color LC_ALL=C.UTF-8",
             "--drive=C=" + shell_quoted(pane.tree.root.string()) + ",cluster=2048,free=4M", "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();

  // Each step: the keys sent (tmux send-keys arguments), then what the pane
  // shows once they have acted: a row holding a text, and the last row's start.
  struct Step {
    std::vector<std::string> keys;
    const char* row_holds;
    const char* last_row;
  };
  const Step steps[] = {
      {{"/"}, "", " Find:"},
      {{"-l report", "Enter"}, "\u25BAANNUAL~1 DOC", "   Clear_marks Copy"},  // by the host name, a page further
      {{"i"}, "/work/Annual Report.docx", " 3,000 -rw-r--r-- "},             // Info: the host path above the facts
      {{"x"}, "", "   Clear_marks Copy"},
      {{"/", "-l zz", "Enter"}, "", " Not found: zz  Press any key to continue"},
      {{"x", "+"}, "", " Mark files named:"},
      {{"-l '*.dat'", "Enter"}, "marked:   60K", "   Clear_marks Copy"},     // every .dat file
      {{"-", "-l 'F0?.*'", "Enter"}, "marked:   42K", "   Clear_marks Copy"},  // the first nine unmarked
  };
  for (const Step& step : steps) {
    for (const std::string& keys : step.keys) pane.send(keys);
    if (step.row_holds[0] != '\0') {
      EXPECT_TRUE(some_row_holds(pane, step.row_holds)) << step.keys[0] << "\n" << pane.screen();
    }
    ASSERT_TRUE(lower_row_starts(pane, step.last_row)) << step.keys[0] << "\n" << pane.screen();
    if (step.keys[0] == "i") {
      EXPECT_NE(message_rows(pane).upper.find("/work/Annual Report.docx"), std::string::npos) << pane.screen();
      EXPECT_NE(message_rows(pane).lower.find(" 2026-05-20 14:03:00  Press any key to continue"), std::string::npos)
          << pane.screen();
    }
    if (step.keys[0] == "x" && pane.height == 25) {
      EXPECT_EQ(message_rows(pane).upper.find_first_not_of(' '), std::string::npos) << pane.screen();
    }
  }

  ASSERT_TRUE(pane.ends_by_q());
}

// At a prompt a typed accented alias reaches its directory and a 66th
// character is refused with the line kept; at the menu a typed ╫ (215, the
// KeyCode of Shift-Tab) does nothing.
TEST_P(HostKeysEndToEnd, TypedTextBeyondAsciiAndAFullLine) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  pane.height = GetParam();
  make_directory_at(pane.tree, "work/\xC3\xBCn\xC3\xAF" "c\xE2\x82\xAC" "d stuff");  // ünïc€d stuff: ÜNïC_D~1
  pane.start("TERM=tmux-256color LC_ALL=C.UTF-8", "--drive=C=" + shell_quoted(pane.tree.root.string()), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  // The menu row in its colours: the selected item is in black on grey.
  auto selected = [&](const std::string& label) {
    return pane.wait_for([&](const std::string&) {
      std::vector<std::string> rows = pane.rows(true);
      return !rows.empty() && rows.back().find("\x1b[30m\x1b[47m" + label) != std::string::npos;
    });
  };
  ASSERT_TRUE(selected("Clear_marks")) << pane.screen();
  pane.send("-l '\xE2\x95\xAB'");  // ╫
  pane.send("Tab");
  EXPECT_TRUE(selected("Copy")) << pane.rows(true).back();  // Tab after the ╫ selects the second item

  pane.send("F5");
  ASSERT_TRUE(lower_row_starts(pane, " New path ?")) << pane.screen();
  std::string full(70, 'a');
  pane.send("-l " + full);
  ASSERT_TRUE(lower_row_starts(pane, " New path ? " + std::string(65, 'a'))) << pane.screen();
  EXPECT_EQ(message_rows(pane).lower, " New path ? " + std::string(65, 'a')) << pane.screen();
  for (int i = 0; i < 65; ++i) pane.send("BSpace");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) { return message_rows(pane).lower == " New path ?"; }))
      << pane.screen();
  pane.send("-l 'C:\\WORK\\\xC3\x9CN\xC3\xAF" "C_D~1'");  // ÜNïC_D~1 as a UTF-8 terminal sends it
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("C:\\WORK\\\xC3\x9CN\xC3\xAF" "C_D~1")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Invalid path"), std::string::npos) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
}

INSTANTIATE_TEST_SUITE_P(Rows, HostKeysEndToEnd, testing::Values(25, 24),
                         [](const testing::TestParamInfo<int>& info) { return "80x" + std::to_string(info.param); });

}  // namespace
