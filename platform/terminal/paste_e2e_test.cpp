// Pasting into the program's terminal (tmux paste-buffer -p, which brackets
// the text where the program turned bracketed paste on): a paste is text at a
// line prompt and nothing anywhere else, and a child and the shell afterwards
// get their terminal without bracketed paste.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/tmux_pane.h"

namespace {

std::string program_arguments(const TmuxPane& pane) { return "--drive=C=" + shell_quoted(pane.tree.root.string()); }

// Pastes `text` into the pane as a terminal pastes it: bracketed where the program asked.
void paste(const TmuxPane& pane, const std::string& text) {
  run_command(pane.tmux + " set-buffer -b pasted -- " + shell_quoted(text));
  run_command(pane.tmux + " paste-buffer -p -b pasted -t e2e");
}

bool row_holds(const TmuxPane& pane, int row, const std::string& text) {
  std::vector<std::string> rows = pane.rows();
  return row < static_cast<int>(rows.size()) && rows[row].find(text) != std::string::npos;
}

// The text reaches the prompt as typed up to its first line end: the line end
// is no Enter and what follows it is no keys. Enter, typed, then takes the path.
TEST(PasteEndToEnd, APasteReachesALinePromptAsTypedText) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "sub/INNER.TXT", 10);
  pane.start("TERM=tmux-256color", program_arguments(pane));
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("F5");
  ASSERT_TRUE(pane.wait_for_text("New path ?")) << pane.screen();
  paste(pane, "C:\\SUB\nmdy");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) { return row_holds(pane, 24, "New path ? C:\\SUB"); }))
      << pane.screen();
  EXPECT_FALSE(row_holds(pane, 24, "mdy")) << pane.screen();
  EXPECT_EQ(pane.screen().find("INNER"), std::string::npos) << "the paste ran no Enter\n" << pane.screen();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("INNER")) << pane.screen();
  ASSERT_TRUE(pane.ends_by_q());
}

// "today" typed at the menu would be Delete, All and yes; pasted, it does
// nothing: the files stay, and the keys typed afterwards act as before.
TEST(PasteEndToEnd, APasteAtTheMenuRunsNoCommand) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) make_file(pane.tree, name, 100);
  pane.start("TERM=tmux-256color", program_arguments(pane));
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  paste(pane, "today");
  paste(pane, "today\ny\n");
  pane.send("F1");  // the help text replaces the left window's listing once the pastes are read
  ASSERT_TRUE(pane.wait_for([&](const std::string&) { return row_holds(pane, 3, "\u258C F1   Help/Dir flip left"); }))
      << pane.screen();
  EXPECT_TRUE(row_holds(pane, 24, "Clear_marks")) << pane.screen();
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) EXPECT_TRUE(std::filesystem::exists(pane.tree.root / name)) << name;
  ASSERT_TRUE(pane.ends_by_q());
}

// A child gets its terminal without bracketed paste, so that a paste reaches
// it as plain text; and so does the shell after the program. The key wait on
// the child's screen is the program's again: a paste there is no key, and none
// of it reaches the listing afterwards.
TEST(PasteEndToEnd, AChildAndTheShellAfterwardsGetNoBracketedPaste) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_host_program(pane.tree, "work/ASK", "echo waiting; IFS= read -r line; printf '%s\\n' \"$line\" > ../line.txt");
  pane.start("TERM=tmux-256color", program_arguments(pane), "work");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("Down Down e");
  ASSERT_TRUE(pane.wait_for_text("Enter command line information")) << pane.screen();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("waiting")) << pane.screen();
  paste(pane, "hello");
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for_text("Press any key")) << pane.screen();
  EXPECT_EQ(read_text_file(pane.tree.root / "line.txt"), "hello\n");
  paste(pane, "today");
  pane.send("x");
  ASSERT_TRUE(pane.wait_for_text("Clear_marks")) << pane.screen();
  pane.send("F1");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) { return row_holds(pane, 3, "\u258C F1   Help/Dir flip left"); }))
      << pane.screen();
  EXPECT_TRUE(std::filesystem::exists(pane.tree.root / "work" / "ASK")) << "\"today\" typed would delete it";
  ASSERT_TRUE(pane.ends_by_q());
  // The pane's terminal echoes what reaches it: the paste alone, no markers.
  paste(pane, "after");
  ASSERT_TRUE(pane.wait_for_text("after")) << pane.screen();
  EXPECT_EQ(pane.screen().find("200~"), std::string::npos) << pane.screen();
}

// The key probe names a paste as what it is, so that a user can see whether
// the terminal brackets pastes; none of its characters shows as a key.
TEST(PasteEndToEnd, TheKeyProbeNamesAPaste) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane("TERM=tmux-256color", "--keys");
  ASSERT_TRUE(pane.wait_for_text("Press Q twice to end")) << pane.screen();
  paste(pane, "QQ today");
  ASSERT_TRUE(pane.wait_for_text("pasted \"QQ today\"  not a key")) << pane.screen();
  for (const char* key : {"KeyCode 81 ", "KeyCode 116 ", "KeyCode 32 "})
    EXPECT_EQ(pane.screen().find(key), std::string::npos) << key << "\n" << pane.screen();
}

}  // namespace
