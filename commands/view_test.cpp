#include "commands/view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/keyboard.h"
#include "testing/harness.h"
#include "testing/sweep.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Page = std::vector<std::string>;
using Pages = std::vector<Page>;

const std::string kEnd = waiting("End of file ");
constexpr char kFooter[] = "PgDn  - page down or space      Esc  - abort";
// The hex line of the bytes 41h to 50h, the letters A to P.
constexpr char kLettersLine[] = "  41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50     *ABCDEFGHIJKLMNOP*  ";
static_assert(sizeof kLettersLine - 1 == 77);

// V and H, then PgDn once for each page expected.
ViewRun hex_dump_run(const std::string& content, size_t pages) {
  std::vector<int> keys = {'V', 'H'};
  keys.insert(keys.end(), pages, kKeyPgDn);
  return ViewRun(content, keys);
}

TEST(HexDump, LinesOfSixteenBytes) {
  struct Case {
    const char* what;
    std::string content;
    Page page;
  };
  const Case cases[] = {
      {"empty file: no line", "", {}},
      {"the letters A to P", "ABCDEFGHIJKLMNOP", {"  41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50     *ABCDEFGHIJKLMNOP*"}},
      {"17 bytes: the second line one real byte, then zeros",
       "ABCDEFGHIJKLMNOPQ",
       {"  41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50     *ABCDEFGHIJKLMNOP*",
        "  51 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00     *Q...............*"}},
      {"20h as a blank, 7Fh and above and control bytes as dots",
       "\x20\x41\x7E\x7F\x80\xFF\x00\x1F\x09\x0A\x0D\x61\xC1\xE1\x3F\x2E"s,
       {"  20 41 7E 7F  80 FF 00 1F  09 0A 0D 61  C1 E1 3F 2E     * A~........a..?.*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRun run = hex_dump_run(c.content, 1);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.seen.pages, Pages{c.page});
    EXPECT_EQ(run.seen.message, kEnd);
  }
}

TEST(HexDump, TheLineByteForByte) {
  ViewRun run = hex_dump_run("ABCDEFGHIJKLMNOP", 1);
  int screen = find_screen(*run.machine, 22, kFooter);
  ASSERT_GE(screen, 0);
  const Snapshot& page = run.machine->console.snapshots[screen];
  EXPECT_TRUE(shows(page, 2, 1, kLettersLine + std::string(1, ' '), 0x17));
  EXPECT_TRUE(shows(page, 3, 1, std::string(78, ' '), 0x17));
}

// 512 bytes make 32 lines: a page of 20 and one of 12, then a read of 0 bytes.
TEST(HexDump, AFileOf512Bytes) {
  std::string content;
  for (int i = 0; i < 32; ++i) content += "ABCDEFGHIJKLMNOP";
  ViewRun run = hex_dump_run(content, 2);
  Page line(1, kLettersLine);
  line[0].erase(line[0].size() - 2);
  ASSERT_EQ(run.seen.pages.size(), 2u);
  EXPECT_EQ(run.seen.pages[0], Page(20, line[0]));
  EXPECT_EQ(run.seen.pages[1], Page(12, line[0]));
  EXPECT_EQ(run.seen.message, kEnd);
  EXPECT_EQ(dos_calls(run.machine->program.dos, DosCall::read), 2u);
}

// The dump screen: window 4 framed over rows 0 to 22 with the path as its title
// and the paging keys on its bottom row, the rows below blank.
TEST(ViewFile, TheDumpScreen) {
  std::string lines = "hello\r\n";
  for (int i = 0; i < 19; ++i) lines += "\r\n";
  ViewRun run(lines, {'V', 'T', kKeyPgDn, kKeyPgDn});
  int screen = find_screen(*run.machine, 22, kFooter);
  ASSERT_GE(screen, 0);
  const Snapshot& page = run.machine->console.snapshots[screen];
  const Snapshot& last = run.machine->console.snapshots[screen + 1];
  EXPECT_TRUE(shows(page, 0, 0, " ", 0x70));
  EXPECT_TRUE(shows(page, 0, 1, std::string(78, ' '), 0x10));
  EXPECT_TRUE(shows(page, 0, 79, " ", 0x70));
  EXPECT_TRUE(shows(page, 1, 0, "\xDB", 0x17));
  EXPECT_TRUE(shows(page, 1, 1, std::string(35, ' ') + "C:\\F.TXT" + std::string(35, ' '), 0x70));
  EXPECT_TRUE(shows(page, 1, 79, "\xDB", 0x17));
  EXPECT_TRUE(shows(page, 2, 0, "\xDD", 0x17));
  EXPECT_TRUE(shows(page, 2, 1, "hello" + std::string(73, ' '), 0x17));
  EXPECT_TRUE(shows(page, 21, 79, "\xDE", 0x17));
  EXPECT_TRUE(shows(page, 22, 0, '\xDB' + std::string(17, ' ') + kFooter + std::string(17, ' ') + "\xDB"));
  EXPECT_TRUE(shows(page, 22, 1, std::string(17, ' ') + kFooter, 0x70));
  EXPECT_TRUE(shows(page, 23, 0, std::string(80, ' '), 0x10));
  EXPECT_TRUE(shows(page, 24, 0, std::string(80, ' '), 0x10));
  EXPECT_TRUE(shows(last, 22, 18, kFooter, 0x70));
  EXPECT_TRUE(shows(last, 24, 0, " End of file   Press any key to continue  ", 0x17));
}

// The letters choose their dump whatever is highlighted; Enter takes the highlighted one.
TEST(ViewFile, TheChoiceOfDump) {
  struct Case {
    std::vector<int> keys;
    bool hex;
  };
  const Case cases[] = {
      {{'V', 'T'}, false},           {{'V', 't'}, false},
      {{'V', 'H'}, true},            {{'V', 'h'}, true},
      {{'V', kKeyTab, 'T'}, false},  {{'V', kKeyEnter}, false},
      {{'V', kKeyTab, kKeyEnter}, true}, {{'V', kKeySpace, kKeySpace, kKeyEnter}, false},
      {{'V', kKeyShiftTab, kKeyEnter}, true}, {{'V', kKeyDown, 'x', kKeyEnter}, false},
  };
  for (const Case& c : cases) {
    std::vector<int> keys = c.keys;
    keys.push_back(kKeyPgDn);
    ViewRun run("AB\r\n", keys);
    ASSERT_EQ(run.seen.pages.size(), 1u) << c.keys.size();
    Page want = c.hex ? Page{"  41 42 0D 0A  00 00 00 00  00 00 00 00  00 00 00 00     *AB..............*"} : Page{"AB"};
    EXPECT_EQ(run.seen.pages[0], want) << c.keys.size() << " keys";
  }
}

TEST(ViewFile, TheChoiceListShowsTheTwoDumps) {
  ViewRun run("AB", {'V', kKeyTab, kKeyEsc});
  const Snapshot& choice = run.machine->console.snapshots[2];  // after Tab
  EXPECT_TRUE(shows(choice, 24, 1, "Text Dump", 0x17));
  EXPECT_TRUE(shows(choice, 24, 24, "Hex Dump", 0x70));
}

// Esc on the choice list: the menu row changed and nothing else; afterwards the first screen again.
TEST(ViewFile, EscOnTheChoiceListTouchesOnlyTheMenuRow) {
  ViewRun run("AB", {'V', kKeyEsc});
  const std::vector<Snapshot>& screens = run.machine->console.snapshots;
  ASSERT_EQ(screens.size(), 3u);
  for (int row = 0; row <= 22; ++row) EXPECT_EQ(row_text(screens[0], row), row_text(screens[1], row)) << row;
  EXPECT_NE(row_text(screens[0], 24), row_text(screens[1], 24));
  EXPECT_TRUE(same_screen(screens[0], screens[2]));
  EXPECT_TRUE(run.seen.pages.empty());
}

// Runs `keys`, then Q, on drive C over `tree`, started in `start`.
std::unique_ptr<Machine> run_in(const HostTree& tree, const std::vector<int>& keys, const std::string& start = "") {
  auto machine = program_machine(tree, RunSetup{.start = start});
  std::vector<int> script = keys;
  script.push_back('Q');
  EXPECT_EQ(run_keys(*machine, script), 0);
  return machine;
}

TEST(ViewFile, TheMenuItemRunsIt) {
  std::vector<int> keys(8, kKeyTab);  // Clear_marks to View
  keys.insert(keys.end(), {kKeyEnter, 'T', kKeyPgDn});
  ViewRun run("AB", keys);
  EXPECT_EQ(run.seen.pages, Pages{{"AB"}});
}

TEST(ViewFile, ADirectoryIsRefused) {
  HostTree tree;
  make_directory_at(tree, "sub");
  auto machine = run_in(tree, {'V', 'T', kKeyPgDn});
  EXPECT_GT(find_screen(*machine, 24, "Cannot dump a directory  Press any key to continue"), 0);
  EXPECT_TRUE(dump_seen(*machine).pages.empty());
}

// Entries that are no regular file are never opened: the dump says at once that
// they are not on disk, and nothing blocks.
TEST(ViewFile, EntriesThatAreNoFileAreNotOnDisk) {
  struct Case {
    const char* what;
    void (*make)(const HostTree&);
    const char* path;
  };
  const Case cases[] = {
      {"a FIFO", [](const HostTree& t) { make_fifo(t, "fifo"); }, "C:\\FIFO."},
      {"a device", [](const HostTree& t) { fs::create_symlink("/dev/zero", t.root / "zero"); }, "C:\\ZERO."},
      {"a dangling link", [](const HostTree& t) { fs::create_symlink(t.root / "nowhere", t.root / "gone"); },
       "C:\\GONE."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTree tree;
    c.make(tree);
    auto machine = run_in(tree, {'V', 'T', kKeyPgDn});
    DumpSeen seen = dump_seen(*machine);
    EXPECT_EQ(seen.pages, Pages{{}});
    EXPECT_EQ(seen.message, waiting(std::string(c.path) + " not on disk"));
  }
}

TEST(ViewFile, AFileRemovedAfterTheListingIsNotOnDisk) {
  ViewRun run("text", {});
  fs::remove(run.tree.root / "f.txt");
  push_key(run.machine->console, 'T');
  push_key(run.machine->console, kKeyPgDn);
  view_file(run.machine->program);
  DumpSeen seen = dump_seen(*run.machine);
  EXPECT_EQ(seen.pages, Pages{{}});
  EXPECT_EQ(seen.message, waiting("C:\\F.TXT not on disk"));
  EXPECT_TRUE(run.machine->console.keys.empty());
}

// A read that fails ends the dump after what was read, and says so: "End of
// file " would tell the user that the file ends there. Each of the three reads
// of a 1,100-byte file is made to fail in turn.
TEST(ViewFile, EveryFailingReadIsReported) {
  std::string lines;
  for (int i = 0; i < 57; ++i) lines += "twenty characters\r\n";  // 19 bytes each
  lines.resize(1100);
  for (int kind : {'T', 'H'}) {
    for (uint32_t nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(1, static_cast<char>(kind)) + " read " + std::to_string(nth));
      HostTree tree;
      write_file(tree, "f.txt", lines);
      auto machine = program_machine(tree);
      dos_inject_fault(machine->program.dos, {.call = DosCall::read, .nth = nth});
      std::vector<int> keys = {'V', kind};
      keys.insert(keys.end(), 6, kKeyPgDn);
      keys.push_back('Q');
      ASSERT_EQ(run_keys(*machine, keys), 0);
      EXPECT_EQ(dos_faults_fired(machine->program.dos, DosCall::read), 1u);
      DumpSeen seen = dump_seen(*machine);
      EXPECT_EQ(seen.message, waiting("C:\\F.TXT cannot be read"));
      EXPECT_EQ(find_screen(*machine, 24, "End of file"), -1);
      size_t shown = 0;
      for (const Page& page : seen.pages) shown += page.size();
      // What the blocks before the failing one hold: 32 hex lines each; in
      // text 27 lines in 512 bytes, and 53 in 1,024 with the start of the 54th.
      const size_t text_shown[] = {0, 27, 54};
      EXPECT_EQ(shown, kind == 'H' ? 32 * (nth - 1) : text_shown[nth - 1]);
    }
  }
}

// A file that cannot be opened is not on disk; a close that fails changes
// nothing the user could see or lose, and the screen is rebuilt as always.
TEST(ViewFile, FailingOpenAndClose) {
  struct Case {
    DosCall call;
    std::string message;
  };
  const Case cases[] = {
      {DosCall::open, waiting("C:\\F.TXT not on disk")},
      {DosCall::close, kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    HostTree tree;
    write_file(tree, "f.txt", "kept\r\n");
    auto machine = program_machine(tree);
    dos_inject_fault(machine->program.dos, {.call = c.call});
    ASSERT_EQ(run_keys(*machine, {'V', 'T', kKeyPgDn, 'Q'}), 0);
    EXPECT_EQ(dos_faults_fired(machine->program.dos, c.call), 1u);
    EXPECT_EQ(dump_seen(*machine).message, c.message);
    std::ifstream file(tree.root / "f.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "kept\r\n");
    EXPECT_TRUE(shows(last_screen(*machine), 2, 3, "F        TXT", 0x17));
    EXPECT_TRUE(shows(last_screen(*machine), 24, 3, "Clear_marks", 0x70));
  }
}

// Every DOS call and pool request of either dump made to fail in turn, one-shot
// and persistent: the file stays as it was, no handle stays open, the pool
// gives back what it lent, and the two-window screen is back with the window
// that was current.
TEST(ViewFile, EveryFaultLeavesTheFileAndTheScreenWhole) {
  for (int kind : {'T', 'H'}) {
    SCOPED_TRACE(static_cast<char>(kind));
    Sweep sweep;
    sweep.make_tree = [](const HostTree& tree) { write_file(tree, "f.txt", text_lines(1100)); };
    sweep.keys = {kind, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn};
    sweep.command = [](Machine& machine) { view_file(machine.program); };
    sweep.check_files = [](const HostTree& tree, Machine& machine, const SweepRun&) {
      std::ifstream file(tree.root / "f.txt", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), text_lines(1100));
      EXPECT_EQ(machine.program.windows.current_window, 1);
      EXPECT_TRUE(shows(machine.program.video, 2, 3, "F        TXT"));
    };
    sweep_every_fault(sweep);
  }
}

TEST(ViewFile, AnEmptyWindowDoesNothing) {
  ViewRun run("text", {});
  Program& program = run.machine->program;
  release_entries(program.pool, window_record(program, 1).entries);
  size_t screens = run.machine->console.snapshots.size();
  push_key(run.machine->console, 'T');
  view_file(program);
  EXPECT_EQ(run.machine->console.snapshots.size(), screens);
  EXPECT_EQ(run.machine->console.keys.size(), 1u);
}

// After the dump the screen is the one a full redraw (Shift-F1) gives, and the
// window that was current is current again.
TEST(ViewFile, TheScreenAfterwardsIsTheFullRedraw) {
  struct Case {
    const char* what;
    std::vector<int> setup;  // ends with the cursor on a file
    int current;
  };
  const Case cases[] = {
      {"the notice gives way to the help text", {kKeyDown, kKeyDown}, 1},
      {"the help text in the left window gives way to its listing",
       key_script({function_key(6), "C:\\OTHER\r", kKeyLeft, function_key(1), kKeyDown, kKeyDown}), 2},
  };
  HostTree tree;
  write_file(tree, "work/a.txt", "in the left window\r\n");
  write_file(tree, "other/b.txt", "in the right window\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> viewing = c.setup;
    viewing.insert(viewing.end(), {'V', 'T', kKeyPgDn});
    auto viewed = run_in(tree, viewing, "work");
    std::vector<int> redrawing = c.setup;
    redrawing.push_back(shift_function_key(1));
    auto redrawn = run_in(tree, redrawing, "work");
    ASSERT_EQ(dump_seen(*viewed).pages.size(), 1u);
    EXPECT_TRUE(same_screen(last_screen(*viewed), last_screen(*redrawn)));
    EXPECT_EQ(viewed->program.windows.current_window, c.current);
    EXPECT_EQ(window_record(viewed->program, 1).content, kListing);
    EXPECT_EQ(window_record(viewed->program, 2).content, window_record(redrawn->program, 2).content);
  }
}

TEST(ViewFile, ALongHostName) {
  HostTree tree;
  write_file(tree, "Long Report.txt", "first line\r\n");
  auto machine = run_in(tree, {'V', 'T', kKeyPgDn});
  DumpSeen seen = dump_seen(*machine);
  EXPECT_EQ(seen.pages, Pages{{"first line"}});
  EXPECT_EQ(seen.message, kEnd);
  EXPECT_GT(find_screen(*machine, 1, "C:\\LONGRE~1.TXT"), 0);
}

// The longest DOS path, 67 characters, and a name of 12 pass the 78 columns of
// the title row: the title takes two rows and both dumps page after 19 lines,
// so that none is written over the frame.
TEST(ViewFile, ALongPathGivesATwoRowTitleAndPagesOf19Lines) {
  const std::string directory = "aaaaaaaa.aaa/bbbbbbbb.bbb/cccccccc.ccc/dddddddd.ddd/eeeeeeee.ee";
  const std::string dos_directory = "C:\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\CCCCCCCC.CCC\\DDDDDDDD.DDD\\EEEEEEEE.EE\\";
  ASSERT_EQ(dos_directory.size(), 67u);
  std::string lines;
  Page first, second;
  for (int i = 1; i <= 25; ++i) {
    std::string line = "line " + std::to_string(i);
    lines += line + "\r\n";
    (i <= 19 ? first : second).push_back(line);
  }
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes += "ABCDEFGHIJKLMNOP";
  const std::string letters(kLettersLine, 75);
  struct Case {
    int kind;
    std::string content;
    Pages pages;
  };
  const Case cases[] = {
      {'T', lines, {first, second}},
      {'H', bytes, {Page(19, letters), Page(13, letters)}},
  };
  for (const Case& c : cases) {
    HostTree tree;
    write_file(tree, directory + "/filename.txt", c.content);
    auto machine = run_in(tree, {kKeyDown, kKeyDown, 'V', c.kind, kKeyPgDn, kKeyPgDn}, directory);
    DumpSeen seen = dump_seen(*machine);
    EXPECT_EQ(seen.pages, c.pages) << static_cast<char>(c.kind);
    EXPECT_EQ(seen.message, kEnd);
    int screen = find_screen(*machine, 22, kFooter);
    ASSERT_GE(screen, 0);
    const Snapshot& page = machine->console.snapshots[screen];
    EXPECT_TRUE(shows(page, 1, 1, dos_directory + std::string(78 - 67, ' '), 0x70));
    EXPECT_TRUE(shows(page, 2, 1, "FILENAME.TXT" + std::string(78 - 12, ' '), 0x70));
    EXPECT_TRUE(shows(page, 21, 79, "\xDE", 0x17));
  }
}

}  // namespace
