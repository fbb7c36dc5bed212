// The built program in a tmux pane over directories that try to break it:
// names with escape sequences, other control bytes and bytes that are no
// UTF-8, 255-byte names, thousands of names of one 8.3 basis, names that fold
// to device names, special files, link loops, a directory it may not read,
// entries that change while shown and a start deeper than a DOS path. The pane
// must show exactly the cells of the 80x25 screen (the same run headless says
// which) and, below it, the host line with every control byte and every byte
// that is no UTF-8 escaped; no key may hang, and nothing on disk may change.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/cp437.h"
#include "platform/dos/names.h"
#include "testing/tmux_pane.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPaneColumns = 200;  // room for whole host paths on the host line
constexpr char kStampShown[] = "1988-03-15 09:05:00";  // make_file's default stamp on the host line
constexpr char kMenu[] = "   Clear_marks Copy Delete Backup Move Rename Execute Shell View Quit";

// What the program leaves alone: every entry below `dir` with its type, mode,
// size, times, link target and (for a regular file) a hash of its bytes.
// Links are not followed and special files not opened.
std::string host_state(const fs::path& dir) {
  std::set<std::string> lines;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    std::string line = it->path().lexically_relative(dir).string() + " mode " + std::to_string(st.st_mode) +
                       " size " + std::to_string(st.st_size) + " mtime " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " ctime " + std::to_string(st.st_ctim.tv_sec) + "." +
                       std::to_string(st.st_ctim.tv_nsec);
    if (S_ISLNK(st.st_mode)) line += " -> " + fs::read_symlink(it->path(), error).string();
    if (S_ISREG(st.st_mode)) line += " hash " + std::to_string(std::hash<std::string>{}(file_bytes(it->path())));
    lines.insert(line);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The rows of a screen as a UTF-8 terminal shows them and the pane reads them
// back: each code-page character as its glyph, trailing blanks left out.
std::vector<std::string> shown_rows(const Snapshot& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) append_utf8(text, kCp437Unicode[screen.cells[row][column].ch]);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> split_rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// A row with the free-space figure after "disk left:" blanked: a drive of the
// host's own free space may change it between two readings.
std::string without_free_space(std::string row) {
  for (size_t at = row.find("disk left:"); at != std::string::npos; at = row.find("disk left:", at + 1))
    row.replace(at + 10, 6, "      ");
  return row;
}

// Success when the pane comes to show the screen in its first 25 rows and,
// unless `host_line` is null, that line below; else the rows that differ.
// With `host_free_space` the free-space figures are not compared.
testing::AssertionResult pane_shows(const TmuxPane& pane, const Snapshot& screen, const std::string* host_line = nullptr,
                                    bool host_free_space = false) {
  std::vector<std::string> want = shown_rows(screen);
  if (host_line != nullptr) want.push_back(*host_line);
  const size_t compared = want.size();
  auto comparable = [&](std::vector<std::string> rows) {
    rows.resize(std::max(rows.size(), compared));
    if (host_free_space)
      for (std::string& row : rows) row = without_free_space(row);
    return rows;
  };
  want = comparable(want);
  auto same = [&](const std::string& text) {
    std::vector<std::string> rows = comparable(split_rows(text));
    return std::equal(want.begin(), want.end(), rows.begin());
  };
  if (pane.wait_for(same)) return testing::AssertionSuccess();
  std::vector<std::string> rows = comparable(split_rows(pane.screen()));
  testing::AssertionResult failure = testing::AssertionFailure();
  for (size_t i = 0; i < compared; ++i)
    if (rows[i] != want[i]) failure << "row " << i << "\n  pane: " << rows[i] << "\n  want: " << want[i] << "\n";
  return failure;
}

// The same program headless over the same tree, as the pane's runs it: the
// screens it shows at each key wait, and its machine for the listings.
struct HeadlessRun {
  std::unique_ptr<Machine> machine;
  const std::vector<Snapshot>& screens() const { return machine->console.snapshots; }
};
HeadlessRun headless_run(const HostTree& tree, const std::string& start, const std::vector<int>& keys,
                         const std::string& second = "") {
  HeadlessRun run{program_machine(tree, RunSetup{.start = start, .second = second})};
  MemoryOptions growing;
  growing.grow_to = 64u << 20;  // as the program's pool grows without --memory or --pool
  run_keys(*run.machine, keys, growing);
  return run;
}

// The program in a pane of kPaneColumns by 26 over the tree as drive C,
// started in `start` (and `second` for the right window); `prefix` runs it.
void start_program(TmuxPane& pane, const std::string& start, const std::string& second = "",
                   const std::string& prefix = "") {
  pane.width = kPaneColumns;
  pane.height = kScreenRows + 1;
  pane.start("TERM=tmux-256color LC_ALL=C.UTF-8 " + prefix,
             "--drive=C=" + shell_quoted(pane.tree.root.string()) + ",cluster=2048,free=4M " + shell_quoted(start) +
                 (second.empty() ? "" : " " + shell_quoted(second)));
}

// Q, then the program's end: status 0 and the terminal as it was.
void quit(const TmuxPane& pane) {
  ASSERT_TRUE(pane.ends_by_q());
  expect_clean_terminal(pane);
}

// The DOS names a window's table lists, "." and ".." left out.
std::vector<std::string> listed_dos_names(Machine& machine, int window) {
  std::vector<std::string> list;
  std::istringstream in(entry_names(machine.program, window_record(machine.program, window).entries));
  for (std::string name; in >> name;)
    if (name != "." && name != "..") list.push_back(name);
  return list;
}

// Every host entry listed once, under a valid 8.3 name that is no device.
void expect_sound_names(Machine& machine, size_t host_entries) {
  std::vector<std::string> names = listed_dos_names(machine, 1);
  EXPECT_EQ(names.size(), host_entries);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a DOS name twice";
  for (const std::string& name : names) {
    EXPECT_TRUE(is_valid_dos_name(name)) << name;
    EXPECT_FALSE(is_device_name(name)) << name;
  }
}

// A host name and how the host line writes it.
struct HostileName {
  std::string host;
  std::string shown;
};

// Names that would move the cursor, clear or fill the screen, set the title,
// ring or break lines if they reached the terminal raw, bytes that are no
// UTF-8, names of 255 bytes and names that fold to devices.
std::vector<HostileName> hostile_names() {
  std::vector<HostileName> names = {
      {"clear\x1b[2J", "clear\\x1B[2J"},
      {"fill\x1b#8", "fill\\x1B#8"},
      {"home\x1b[HPWNED", "home\\x1B[HPWNED"},
      {"reset\x1b" "c", "reset\\x1Bc"},
      {"title\x1b]2;PWNED\x07", "title\\x1B]2;PWNED\\x07"},
      {"bell\x07tab\tcr\rnl\n", "bell\\x07tab\\x09cr\\x0Dnl\\x0A"},
      {"del\x7f", "del\\x7F"},
      {"c1\xc2\x9b" "2J", "c1\\xC2\\x9B2J"},
      {"lone\x9b" "2J", "lone\\x9B2J"},
      {"bad\xff\xfe", "bad\\xFF\\xFE"},
      {"cut\xc3", "cut\\xC3"},
      {"overlong\xc0\xaf", "overlong\\xC0\\xAF"},
      {"surrogate\xed\xa0\x80", "surrogate\\xED\\xA0\\x80"},
      {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
      {"con", "con"},
      {"CON.txt", "CON.txt"},
      {"nul", "nul"},
      {"aux.c", "aux.c"},
      {"lpt1", "lpt1"},
      {"com9.tar.gz", "com9.tar.gz"},
      {"clock$", "clock$"},
      {"con ", "con "},
      {"nul.tar", "nul.tar"},
      {"CON~1", "CON~1"},
  };
  std::string accents;
  for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";
  names.push_back({accents + "x", accents + "x"});
  names.push_back({std::string(255, 'L'), std::string(255, 'L')});
  // In byte order, as they are made: entries made in one tick list by host name.
  std::sort(names.begin(), names.end(), [](const HostileName& a, const HostileName& b) { return a.host < b.host; });
  return names;
}

// The host line of a file of 0 bytes at `path` (as the line writes it, one
// column a character): the path, cut at its left behind "..." when too long.
std::string file_host_line(const std::string& path) {
  std::string facts = std::string("  0 bytes  ") + kStampShown;
  size_t room = kPaneColumns - facts.size();
  size_t columns = std::count_if(path.begin(), path.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
  if (columns <= room) return path + facts;
  return "..." + path.substr(path.size() - (room - 3)) + facts;  // only ASCII paths are this long here
}

TEST(HostileDirectories, NamesThatWouldReachTheTerminalRawShowAsTheScreenHasThem) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::vector<HostileName> names = hostile_names();
  for (const HostileName& name : names) make_file(pane.tree, "work/" + name.host, 0);
  const std::string before = host_state(pane.tree.root / "work");
  std::vector<int> keys(names.size() + 1, kKeyDown);
  HeadlessRun expected = headless_run(pane.tree, "work", keys);
  ASSERT_EQ(expected.screens().size(), keys.size() + 1);
  expect_sound_names(*expected.machine, names.size());

  start_program(pane, "work");
  std::string title = pane.pane_format("#{pane_title}");
  // "." and "..", then each name in turn under the cursor.
  ASSERT_TRUE(pane_shows(pane, expected.screens()[0]));
  pane.send("Down");
  ASSERT_TRUE(pane_shows(pane, expected.screens()[1]));
  const std::string work = (pane.tree.root / "work/").string();
  for (size_t i = 0; i < names.size(); ++i) {
    pane.send("Down");
    std::string line = file_host_line(work + names[i].shown);
    EXPECT_TRUE(pane_shows(pane, expected.screens()[i + 2], &line)) << i;
  }
  EXPECT_EQ(pane.pane_format("#{pane_title}"), title);
  quit(pane);
  EXPECT_EQ(host_state(pane.tree.root / "work"), before);
}

// 3,000 names of one basis get 3,000 aliases at once; the end of the list is
// reached and shown as the screen has it.
TEST(HostileDirectories, ThousandsOfNamesOfOneBasis) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  constexpr int kNames = 3000;
  for (int i = 0; i < kNames; ++i) make_file(pane.tree, "work/Monthly report " + std::to_string(i) + ".text", 0);
  const std::string before = host_state(pane.tree.root / "work");
  HeadlessRun expected = headless_run(pane.tree, "work", {kKeyCtrlEnd, kKeyUp});
  ASSERT_EQ(expected.screens().size(), 3u);
  expect_sound_names(*expected.machine, kNames);
  start_program(pane, "work");
  EXPECT_TRUE(pane_shows(pane, expected.screens()[0]));
  for (int i = 1; i <= 2; ++i) {
    pane.send(i == 1 ? "C-End" : "Up");
    EXPECT_TRUE(pane_shows(pane, expected.screens()[i])) << i;
  }
  quit(pane);
  EXPECT_EQ(host_state(pane.tree.root / "work"), before);
}

// Row 24 of the pane once it holds `text` (trailing blanks left out).
testing::AssertionResult message_shows(const TmuxPane& pane, const std::string& text) {
  if (pane.wait_for([&](const std::string& screen) {
        std::vector<std::string> rows = split_rows(screen);
        return rows.size() > 24 && rows[24] == text;
      }))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "row 24 is not \"" << text << "\"\n" << pane.screen();
}

// A link to its own directory is a directory that can be entered again and
// again: each F3 on it reads the same directory under a longer DOS path, until
// the path would pass DOS's limit and is refused.
TEST(HostileDirectories, ALinkToItsOwnDirectoryEndsAtTheDosPathLimit) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  make_file(pane.tree, "work/f.txt", 0);
  fs::create_symlink(".", pane.tree.root / "work/up");
  const std::string before = host_state(pane.tree.root / "work");
  std::vector<int> keys;
  std::string typed;
  // . .. UP F.TXT: UP is the third entry. C:\WORK\ and 19 times UP\ fill the
  // 64 bytes; the 20th F3 is refused.
  for (int i = 0; i < 20; ++i) {
    for (int key : {static_cast<int>(kKeyCtrlHome), static_cast<int>(kKeyDown), static_cast<int>(kKeyDown),
                    static_cast<int>(function_key(3))})
      keys.push_back(key);
    typed += " C-Home Down Down F3";
  }
  HeadlessRun expected = headless_run(pane.tree, "work", keys);
  const Snapshot& refused = expected.screens().back();
  std::string ups;
  for (int i = 0; i < 9; ++i) ups += "UP\\";
  ASSERT_TRUE(shows(refused, 1, 1, "C:\\WORK\\" + ups));
  ASSERT_TRUE(shows(refused, 24, 0, " Invalid path  Press any key to continue"));
  start_program(pane, "work");
  ASSERT_TRUE(pane_shows(pane, expected.screens()[0]));
  pane.send(typed);
  EXPECT_TRUE(pane_shows(pane, refused));
  pane.send("x");
  EXPECT_TRUE(message_shows(pane, kMenu));
  quit(pane);
  EXPECT_EQ(host_state(pane.tree.root / "work"), before);
}

// A socket bound at a host path; -1 when none could be made.
int bind_socket(const fs::path& path) {
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (sock >= 0 && bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) return sock;
  if (sock >= 0) close(sock);
  return -1;
}

// A FIFO, a socket, links that loop, lead nowhere or out of the drive, and a
// directory the program may not read. Each lists as the screen has it; none
// opens, hangs or is followed, and the unreadable directory is refused when
// entered, as a path that cannot be reached.
TEST(HostileDirectories, SpecialFilesLinkLoopsAndAnUnreadableDirectory) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  std::string prefix = without_override();
  if (prefix == "unavailable") GTEST_SKIP() << "root, and no setpriv to drop the override of permissions";
  TmuxPane pane;
  const fs::path work = pane.tree.root / "work";
  make_directory_at(pane.tree, "work/noread");
  make_file(pane.tree, "work/noread/inside.txt", 10);
  make_fifo(pane.tree, "work/fifo");
  int sock = bind_socket(work / "sock");
  ASSERT_GE(sock, 0);
  fs::create_symlink("loop", work / "loop");
  fs::create_symlink("ping", work / "pong");
  fs::create_symlink("pong", work / "ping");
  fs::create_symlink("nowhere", work / "dangling");
  fs::create_symlink("/", work / "outside");
  write_file(pane.tree, "work/plain.txt", "plain\r\n");
  fs::permissions(work / "noread", fs::perms::none);
  const std::string before = host_state(work);

  // On each entry in turn: F3 (which the non-directories ignore) and View as
  // text; the unreadable directory last, apart.
  std::vector<int> keys = {kKeyDown, kKeyDown};  // .., NOREAD
  std::vector<std::string> typed = {"Down", "Down"};
  for (int entry = 0; entry < 8; ++entry) {
    for (int key : {static_cast<int>(kKeyDown), static_cast<int>(function_key(3)), int{'v'}, static_cast<int>(kKeyEnter), int{'x'}})
      keys.push_back(key);
    for (const char* key : {"Down", "F3", "v", "Enter", "x"}) typed.push_back(key);
  }
  HeadlessRun expected = headless_run(pane.tree, "work", keys);
  ASSERT_EQ(expected.screens().size(), keys.size() + 1);
  start_program(pane, "work", "", prefix);
  ASSERT_TRUE(pane_shows(pane, expected.screens()[0]));
  for (size_t i = 0; i < typed.size(); ++i) {
    pane.send(typed[i]);
    ASSERT_TRUE(pane_shows(pane, expected.screens()[i + 1])) << i << " " << typed[i];
  }
  // NOREAD comes first after "..": up to it, F3, refused.
  pane.send("C-Home Down Down F3");
  EXPECT_TRUE(message_shows(pane, " Invalid path  Press any key to continue"));
  pane.send("x");
  EXPECT_TRUE(message_shows(pane, kMenu));
  quit(pane);
  close(sock);
  EXPECT_EQ(host_state(work), before);
  fs::permissions(work / "noread", fs::perms::owner_all);
}

// The left window's directory is removed, and in the right window's one file
// becomes a FIFO, another a directory and a third a longer file while they are
// shown: each command on them fails with its message or works on what is there
// now; nothing hangs, and no file is made, changed or removed.
TEST(HostileDirectories, EntriesRemovedAndReplacedWhileShown) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  write_file(pane.tree, "work/gone/a.txt", "a\r\n");
  for (const char* name : {"k.txt", "m.txt", "n.txt"}) write_file(pane.tree, std::string("work/keep/") + name, "old\r\n");
  HeadlessRun expected = headless_run(pane.tree, "work/gone", {}, (pane.tree.root / "work/keep").string());
  start_program(pane, "work/gone", "work/keep");
  ASSERT_TRUE(pane_shows(pane, expected.screens()[0]));
  const fs::path keep = pane.tree.root / "work/keep";
  fs::remove_all(pane.tree.root / "work/gone");
  fs::remove(keep / "k.txt");
  make_fifo(pane.tree, "work/keep/k.txt");
  fs::remove(keep / "m.txt");
  fs::create_directory(keep / "m.txt");
  fs::remove(keep / "n.txt");
  write_file(pane.tree, "work/keep/n.txt", "new and longer\r\n");
  const std::string before = host_state(pane.tree.root / "work");

  struct Step {
    const char* keys;
    std::string message;  // row 24, trailing blanks left out
  };
  // The right window's stale list is . .. K M N; Copy of M.TXT reads the left
  // window again, which then lists nothing, as a directory that cannot be read.
  const Step steps[] = {
      {"Down Down v Enter", " C:\\WORK\\GONE\\A.TXT not on disk  Press any key to continue"},
      {"x", kMenu},
      {"Up Up F3", " Invalid path  Press any key to continue"},
      {"x Right Down Down Down v Enter", " C:\\WORK\\KEEP\\M.TXT not on disk  Press any key to continue"},
      {"x c Enter y", " Cannot open C:\\WORK\\KEEP\\M.TXT  Press any key to continue"},
      {"x Up v Enter", " C:\\WORK\\KEEP\\K.TXT not on disk  Press any key to continue"},
      {"x Down Down v Enter", " End of file   Press any key to continue"},
  };
  for (const Step& step : steps) {
    pane.send(step.keys);
    EXPECT_TRUE(message_shows(pane, step.message)) << step.keys;
    if (step.message.find("End of file") != std::string::npos) {
      EXPECT_NE(pane.screen().find("new and longer"), std::string::npos) << pane.screen();
    }
  }
  pane.send("x");
  ASSERT_TRUE(message_shows(pane, kMenu));
  quit(pane);
  EXPECT_EQ(host_state(pane.tree.root / "work"), before);
}

// A start directory whose DOS form passes 64 bytes, with a hostile name in it,
// opens as the root of a drive of its own (of the host's free space), as the
// screen has it; F5 then reaches C: as usual.
TEST(HostileDirectories, AStartDeeperThanADosPath) {
  ASSERT_TRUE(tmux_available()) << "the end-to-end tests need tmux";
  TmuxPane pane;
  std::string deep = "work";
  for (int i = 1; i <= 12; ++i) deep += "/level" + std::to_string(10 + i);
  make_file(pane.tree, deep + "/deep\x1b[2J.txt", 0);
  make_file(pane.tree, "work/top.txt", 0);
  const std::string before = host_state(pane.tree.root / "work");
  HeadlessRun expected = headless_run(pane.tree, deep, key_script({function_key(5), "c:\\work\r"}));
  ASSERT_EQ(expected.screens().size(), 10u);  // the first screen, the prompt and each character typed, the new listing
  start_program(pane, deep);
  std::string line = file_host_line((pane.tree.root / deep / "deep\\x1B[2J.txt").string());
  EXPECT_TRUE(pane_shows(pane, expected.screens()[0], &line, true));
  pane.send("F5");
  pane.send("-l 'c:\\work'");
  pane.send("Enter");
  EXPECT_TRUE(pane_shows(pane, expected.screens().back()));
  quit(pane);
  EXPECT_EQ(host_state(pane.tree.root / "work"), before);
}

}  // namespace
