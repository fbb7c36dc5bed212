#include "commands/text_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "core/keyboard.h"
#include "testing/harness.h"

using namespace std::string_literals;

namespace {

using Page = std::vector<std::string>;
using Pages = std::vector<Page>;

const std::string kEnd = waiting("End of file ");
const std::string kHexDumpMessage = waiting("This file should be dumped with Hex Dump");

// Lines L01, L02, ... from `first` to `last`, as a file holds them (each ended by
// CR LF) and as a page shows them.
std::string numbered_lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += (i < 10 ? "L0" : "L") + std::to_string(i) + "\r\n";
  return text;
}

Page numbered_page(int first, int last) {
  Page page;
  for (int i = first; i <= last; ++i) page.push_back((i < 10 ? "L0" : "L") + std::to_string(i));
  return page;
}

// V and T, then `keys`, or PgDn once for each page expected.
ViewRun text_dump_run(const std::string& content, size_t pages, std::vector<int> keys = {}) {
  std::vector<int> script = {'V', 'T'};
  if (keys.empty()) keys.assign(pages, kKeyPgDn);
  script.insert(script.end(), keys.begin(), keys.end());
  return ViewRun(content, script);
}

struct TextCase {
  const char* what;
  std::string content;
  Pages pages;
  std::string message = kEnd;
};

void expect_text_dump(const TextCase& c, std::vector<int> keys = {}) {
  SCOPED_TRACE(c.what);
  ViewRun run = text_dump_run(c.content, c.pages.size(), keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.seen.pages, c.pages);
  EXPECT_EQ(run.seen.message, c.message);
}

TEST(TextDump, LinesAndLineEnds) {
  const TextCase cases[] = {
      {"empty file", "", {{}}},
      {"LF only: two in a row are one line end", "one\ntwo\n\nthree\n", {{"one", "two", "three"}}},
      {"CR LF: an empty line shows", "one\r\n\r\ntwo\r\n", {{"one", "", "two"}}},
      {"LF CR and CR CR pair too", "one\n\rtwo\r\rthree", {{"one", "two", "three"}}},
      {"a third line end ends an empty line", "one\r\n\rtwo", {{"one", "", "two"}}},
      {"CR and 8Ah are no pair: 8Ah ends a second line", "one\r\x8Atwo", {{"one", "", "two"}}},
      {"8Dh ends a line as CR does", "one\x8Dtwo", {{"one", "two"}}},
      {"the last line without a line end", "one\r\nlast", {{"one", "last"}}},
      {"bytes above 7Fh as 7-bit characters", "\xC1\xE2\xA0z\xFF", {{"Ab z\x7F"}}},
      {"Ctrl-Z and other control bytes as blanks", "a\x1A" "b\x01\x1F" "c\x00" "d"s, {{"a b \x1F" "c d"}}},
      {"tabs: three blanks each, no tab stops", "\tone\r\n\t\ttwo\r\nx\x89y", {{"   one", "      two", "x   y"}}},
      {"a line of 499 characters is cut at column 78", std::string(499, 'a') + "\r\nnext",
       {{std::string(78, 'a'), "next"}}},
      {"a line of 500 characters goes to the hex dump", "shown\r\n" + std::string(500, 'a') + "\r\nnever",
       {{"shown"}}, kHexDumpMessage},
      {"a tab that takes the line past 499", "shown\r\n" + std::string(498, 'a') + "\tnever", {{"shown"}},
       kHexDumpMessage},
  };
  for (const TextCase& c : cases) expect_text_dump(c);
}

TEST(TextDump, PagesOfTwentyLines) {
  const TextCase cases[] = {
      {"a last page exactly full asks for the paging key, then shows an empty page", numbered_lines(1, 20),
       {numbered_page(1, 20), {}}},
      {"three pages", numbered_lines(1, 45), {numbered_page(1, 20), numbered_page(21, 40), numbered_page(41, 45)}},
  };
  for (const TextCase& c : cases) expect_text_dump(c);
  // Space and Enter page as PgDn does; other keys leave the page as it is and wait again.
  expect_text_dump({"Space and Enter", numbered_lines(1, 45),
                    {numbered_page(1, 20), numbered_page(1, 20), numbered_page(21, 40), numbered_page(21, 40),
                     numbered_page(41, 45)}},
                   {'x', kKeySpace, kKeyDown, kKeyEnter, 'x'});
}

TEST(TextDump, EscOnAPageEndsWithoutEndOfFile) {
  ViewRun run = text_dump_run(numbered_lines(1, 45), 0, {kKeyPgDn, kKeyEsc});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.seen.pages, (Pages{numbered_page(1, 20), numbered_page(21, 40)}));
  EXPECT_EQ(run.seen.message, "");
  EXPECT_EQ(find_screen(*run.machine, 24, "End of file"), -1);
}

TEST(TextDump, AFileOf512BytesNeedsASecondRead) {
  std::string lines;
  for (int i = 0; i < 16; ++i) lines += std::string(30, static_cast<char>('a' + i)) + "\r\n";
  ASSERT_EQ(lines.size(), 512u);
  Page page;
  for (int i = 0; i < 16; ++i) page.push_back(std::string(30, static_cast<char>('a' + i)));
  ViewRun run = text_dump_run(lines, 1);
  EXPECT_EQ(run.seen.pages, Pages{page});
  EXPECT_EQ(run.seen.message, kEnd);
  EXPECT_EQ(dos_calls(run.machine->program.dos, DosCall::read), 2u);
}

// Lines run on across the 512-byte blocks, and a CR LF pair split by a block
// boundary ends one line, as inside a block.
TEST(TextDump, LinesAndPairsAcrossBlocks) {
  std::string content;
  Page page;
  for (int i = 0; i < 15; ++i) {
    content += std::string(31, 'x') + "\r\n";
    page.push_back(std::string(31, 'x'));
  }
  content += std::string(16, 'y') + "\r";
  ASSERT_EQ(content.size(), 512u);
  content += '\n' + std::string(300, 'p') + "\r\n" + std::string(400, 'q') + "\r\nz";
  page.insert(page.end(), {std::string(16, 'y'), std::string(78, 'p'), std::string(78, 'q'), "z"});
  ViewRun run = text_dump_run(content, 1);
  EXPECT_EQ(run.seen.pages, Pages{page});
  EXPECT_EQ(run.seen.message, kEnd);
}

}  // namespace
