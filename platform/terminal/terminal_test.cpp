// The terminal backend on a pseudo-terminal: real ncurses, real terminfo
// entries, bytes in as a terminal sends them, bytes out as it would show them.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/keyboard.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_decoder.h"

namespace {

struct PtyTerminal {
  int master = -1;
  FILE* input = nullptr;
  FILE* output = nullptr;
  Terminal terminal;
};

void set_size(int fd, int rows, int columns) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(fd, TIOCSWINSZ, &size);
}

// Opens terminal type `term` of 80x25 on a fresh pseudo-terminal.
std::unique_ptr<PtyTerminal> open_pty_terminal(const char* term) {
  auto pty = std::make_unique<PtyTerminal>();
  pty->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty->master < 0 || grantpt(pty->master) != 0 || unlockpt(pty->master) != 0) return nullptr;
  int slave = open(ptsname(pty->master), O_RDWR | O_NOCTTY);
  if (slave < 0) return nullptr;
  set_size(slave, kScreenRows, kScreenColumns);
  pty->input = fdopen(slave, "r");
  pty->output = fdopen(dup(slave), "w");
  std::string error;
  if (!open_terminal(pty->terminal, pty->input, pty->output, term, error)) return nullptr;
  return pty;
}

void close_pty_terminal(PtyTerminal& pty) {
  close_terminal(pty.terminal);
  fclose(pty.input);
  fclose(pty.output);
  if (pty.master >= 0) close(pty.master);
}

// Everything the terminal wrote so far.
std::string drain(int master) {
  std::string out;
  char buffer[4096];
  struct pollfd p = {master, POLLIN, 0};
  while (poll(&p, 1, 50) > 0) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

constexpr int kClosed = -1;

// The KeyCodes read after the terminal sent `bytes`, until nothing comes within
// 100 ms; kClosed last when the input ended.
std::vector<int> keys_after(PtyTerminal& pty, const std::string& bytes) {
  EXPECT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::vector<int> codes;
  for (;;) {
    KeyPress key;
    TerminalInput input = read_terminal_key(pty.terminal.keyboard, key, 100);
    if (input == TerminalInput::nothing) break;
    if (input == TerminalInput::key) codes.push_back(key_code_of(key));
    if (input == TerminalInput::closed) {
      codes.push_back(kClosed);
      break;
    }
  }
  return codes;
}

// A terminal with bracketed paste (terminfo's BE and BD) has it on while the
// program has the terminal and off while a child has it and at the end; text
// between its markers is one paste. A terminal without it gets no switch, and
// a paste reaches the program as keys, as it always has.
TEST(TerminalKeys, BracketedPasteWhereTheTerminalHasIt) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  Video video;
  show_screen(pty->terminal.display, video);
  EXPECT_NE(drain(pty->master).find("\033[?2004h"), std::string::npos);
  const std::string paste = "\033[200~today\033[201~q";
  ASSERT_EQ(write(pty->master, paste.data(), paste.size()), static_cast<ssize_t>(paste.size()));
  KeyPress key;
  std::string pasted;
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 300, nullptr, &pasted), TerminalInput::pasted);
  EXPECT_EQ(pasted, "today");
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 300, nullptr, &pasted), TerminalInput::key);
  EXPECT_EQ(key_code_of(key), 'q');
  suspend_terminal(pty->terminal);
  EXPECT_NE(drain(pty->master).find("\033[?2004l"), std::string::npos);
  show_screen(pty->terminal.display, video);
  EXPECT_NE(drain(pty->master).find("\033[?2004h"), std::string::npos);
  close_terminal(pty->terminal);
  EXPECT_NE(drain(pty->master).find("\033[?2004l"), std::string::npos);
  close_pty_terminal(*pty);

  auto plain = open_pty_terminal("screen");
  ASSERT_TRUE(plain);
  show_screen(plain->terminal.display, video);
  EXPECT_EQ(drain(plain->master).find("2004"), std::string::npos);
  EXPECT_EQ(keys_after(*plain, "\033[200~ab\033[201~"), (std::vector<int>{'a', 'b'}));
  close_pty_terminal(*plain);
}

// Ctrl-Z in full-screen mode: bracketed paste goes off before the terminal
// library leaves full-screen mode to stop the program, and on again once the
// screen has resumed. The program runs in a session of its own, where the
// stop itself is discarded (as for any orphaned process group), so that the
// handler runs through at once.
TEST(TerminalKeys, CtrlZTurnsBracketedPasteOffAroundTheStop) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    set_size(slave, kScreenRows, kScreenColumns);
    Terminal terminal;
    std::string error;
    if (!open_terminal(terminal, fdopen(slave, "r"), fdopen(dup(slave), "w"), "xterm-256color", error)) _exit(1);
    Video video;
    show_screen(terminal.display, video);
    write_all(terminal.output_fd, "<stop>");
    raise(SIGTSTP);
    write_all(terminal.output_fd, "<after>");
    _exit(0);
  }
  std::string out;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) out += drain(master);
  out += drain(master);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  size_t stop = out.find("<stop>");
  size_t off = out.find("\033[?2004l", stop);
  size_t left = out.find("\033[?1049l", off);
  size_t on = out.find("\033[?2004h", left);
  size_t after = out.find("<after>", on);
  EXPECT_NE(stop, std::string::npos);
  EXPECT_NE(off, std::string::npos);
  EXPECT_NE(left, std::string::npos) << "the library's own handler left full-screen mode";
  EXPECT_NE(on, std::string::npos);
  EXPECT_NE(after, std::string::npos);
}

struct SequenceCase {
  const char* term;
  const char* bytes;
  int key_code;
};

TEST(TerminalKeys, SequencesOfEachTerminalFamily) {
  const SequenceCase cases[] = {
      // xterm and tmux: Shift-F1 is kf13, Ctrl-Home the extended kHOM5
      {"xterm-256color", "\033OP", kKeyF1},
      {"xterm-256color", "\033[1;2P", kKeyShiftF1},
      {"xterm-256color", "\033[21;2~", shift_function_key(10)},
      {"xterm-256color", "\033[1;5H", kKeyCtrlHome},
      {"xterm-256color", "\033[1;5F", kKeyCtrlEnd},
      {"xterm-256color", "\033[Z", kKeyShiftTab},
      {"xterm-256color", "\033[H", kKeyHome},
      {"xterm-256color", "\033[6~", kKeyPgDn},
      // older xterm settings and Konsole: SS3 with a modifier, never the letter
      {"xterm-256color", "\033O2Q", shift_function_key(2)},
      {"xterm-256color", "\033O1;2S", shift_function_key(4)},
      // PuTTY announces xterm and sends the VT220 Shift-F3 to Shift-F10; the
      // VT220 F11 and F12 are xterm's own F11 and F12 there
      {"xterm", "\033[25~", shift_function_key(3)},
      {"xterm", "\033[34~", shift_function_key(10)},
      {"xterm", "\033[23~", 200 + scan::kF11},
      {"xterm", "\033[24~", 200 + scan::kF12},
      {"tmux-256color", "\033[1;2P", kKeyShiftF1},
      {"tmux-256color", "\033[1;5H", kKeyCtrlHome},
      // screen's entry has no Shift or Ctrl keys: tmux in front of it sends xterm's
      {"screen", "\033[1;2P", kKeyShiftF1},
      {"screen", "\033[15;2~", shift_function_key(5)},
      {"screen", "\033[1;5H", kKeyCtrlHome},
      {"screen", "\033[1~", kKeyHome},
      // the Linux console: Shift-F1 is sent as F11 is (kf11), F1 as ESC [ [ A
      {"linux", "\033[[A", kKeyF1},
      {"linux", "\033[23~", kKeyShiftF1},
      {"linux", "\033[34~", shift_function_key(10)},
      {"linux", "\033[4~", kKeyEnd},
      {"linux", "\033[25~", shift_function_key(3)},
      // rxvt: kf11 for Shift-F1 too, Ctrl-Home as ESC [ 7 ^
      {"rxvt", "\033[11~", kKeyF1},
      {"rxvt", "\033[23~", kKeyShiftF1},
      {"rxvt", "\033[7^", kKeyCtrlHome},
      {"rxvt", "\033[8^", kKeyCtrlEnd},
  };
  std::string open_term;
  std::unique_ptr<PtyTerminal> pty;
  for (const SequenceCase& c : cases) {
    if (open_term != c.term) {
      if (pty) close_pty_terminal(*pty);
      pty = open_pty_terminal(c.term);
      ASSERT_TRUE(pty) << c.term;
      open_term = c.term;
    }
    EXPECT_EQ(keys_after(*pty, c.bytes), std::vector<int>{c.key_code}) << c.term << " " << c.bytes + 1;
  }
  close_pty_terminal(*pty);
}

TEST(TerminalKeys, EscAloneUnknownSequencesAndTypedText) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  EXPECT_EQ(keys_after(*pty, "\033"), std::vector<int>{kKeyEsc});
  // Sequences that are no key of the PC keyboard are dropped whole, so that
  // the "C" of Ctrl-Right (which terminfo knows) or of one that nothing
  // knows is no Copy.
  EXPECT_EQ(keys_after(*pty, "\033[1;5Cx"), std::vector<int>{'x'});
  EXPECT_EQ(keys_after(*pty, "\033[99;9Cx"), std::vector<int>{'x'});
  EXPECT_EQ(keys_after(*pty, "\033Ox"), std::vector<int>{});
  EXPECT_EQ(keys_after(*pty, "\033c"), std::vector<int>{200 + 0x2E});  // Alt-C
  EXPECT_EQ(keys_after(*pty, "q\r\t\x7F"), (std::vector<int>{'q', kKeyEnter, kKeyTab, kKeyBackspace}));
  close_pty_terminal(*pty);
}

// Esc alone acts after the escape delay: short, unless the user's ESCDELAY says otherwise.
TEST(TerminalKeys, EscapeDelayIs25MillisecondsUnlessEscdelayIsSet) {
  struct Case {
    const char* escdelay;
    int delay_ms;
  };
  for (const Case& c : {Case{nullptr, 25}, Case{"300", 300}}) {
    if (c.escdelay != nullptr) setenv("ESCDELAY", c.escdelay, 1);
    else unsetenv("ESCDELAY");
    auto pty = open_pty_terminal("xterm-256color");
    unsetenv("ESCDELAY");
    ASSERT_TRUE(pty);
    EXPECT_EQ(get_escdelay(), c.delay_ms);
    close_pty_terminal(*pty);
  }
}

// A hung-up terminal would otherwise have the program wait for keys forever.
TEST(TerminalKeys, AHangUpEndsTheInput) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  KeyPress key;
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 10), TerminalInput::nothing);
  close(pty->master);
  pty->master = -1;
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 10), TerminalInput::closed);
  close_pty_terminal(*pty);
}

// Undecodable input (a mouse click in a terminal left in mouse mode, after
// bytes that form no character) is dropped; it never ends the input, and the
// keys after it arrive.
TEST(TerminalKeys, UndecodableInputIsDroppedAndNeverEndsTheInput) {
  if (setenv("LC_ALL", "C.UTF-8", 1) != 0) GTEST_SKIP();
  auto pty = open_pty_terminal("xterm-256color");
  unsetenv("LC_ALL");
  ASSERT_TRUE(pty);
  for (const char* bytes : {"\xFF\033[M !!x", "\033[1\033[M #!x", "\xC3\033[M #!x", "\033[<0;10;5Mx",
                            "\xC0\xAFx", "\033[M\xFF\xFF\xFFx"}) {
    std::string sent = bytes;
    for (int i = 0; i < 40; ++i) sent += bytes;
    std::vector<int> keys = keys_after(*pty, sent);
    EXPECT_EQ(keys, std::vector<int>(41, 'x')) << bytes;
  }
  close_pty_terminal(*pty);
}

TEST(TerminalKeys, UnicodeTypedInAUtf8LocaleBecomesTheCodePageCharacter) {
  if (setenv("LC_ALL", "C.UTF-8", 1) != 0) GTEST_SKIP();
  auto pty = open_pty_terminal("xterm-256color");
  unsetenv("LC_ALL");
  ASSERT_TRUE(pty);
  EXPECT_EQ(keys_after(*pty, "\xC3\xA9"), std::vector<int>{0x82});  // é
  close_pty_terminal(*pty);
}

// Opens the terminal in locale `locale` (LC_ALL for the time of the set-up).
// A screen of `cell` everywhere.
Video filled_with(Cell cell) {
  Video video;
  for (auto& row : video.cells)
    for (Cell& each : row) each = cell;
  return video;
}

std::unique_ptr<PtyTerminal> open_in_locale(const char* term, const char* locale) {
  setenv("LC_ALL", locale, 1);
  auto pty = open_pty_terminal(term);
  unsetenv("LC_ALL");
  return pty;
}

TEST(TerminalScreen, DrawsCodePageGlyphsInTheCgaPaletteThenOnlyWhatChanged) {
  auto pty = open_in_locale("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(pty);
  Video video;
  for (auto& row : video.cells)
    for (Cell& cell : row) cell = Cell{'W', 0x1F};
  video.cells[3][5] = Cell{0xDB, 0x17};
  show_screen(pty->terminal.display, video);
  std::string first = drain(pty->master);
  EXPECT_NE(first.find("\xE2\x96\x88"), std::string::npos);  // U+2588 full block
  EXPECT_NE(first.find("\033[44m"), std::string::npos);        // blue background
  EXPECT_NE(first.find("\033[97m"), std::string::npos);        // bright white

  video.cells[20][70] = Cell{'Z', 0x07};
  show_screen(pty->terminal.display, video);
  std::string second = drain(pty->master);
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find('W'), std::string::npos);
  EXPECT_LT(second.size(), 60u) << second;
  close_pty_terminal(*pty);
}

// A pointer moved down a listing: the terminal gets the blank, the pointer and
// the cursor, in the colours it has from the show before; they are returned to
// the terminal's own before it is handed over.
TEST(TerminalScreen, AMovedPointerSendsNoColourTheTerminalHasAlready) {
  auto pty = open_in_locale("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(pty);
  Video video = filled_with(Cell{' ', 0x17});
  for (int row = 2; row < 22; ++row) video.cells[row][4] = Cell{'F', 0x17};
  video.cursor_column = 1;
  std::string moves;
  for (int row = 2; row < 5; ++row) {
    video.cells[row - 1][2] = Cell{' ', 0x17};
    video.cells[row][2] = Cell{0x10, 0x1F};
    video.cursor_row = row;
    show_screen(pty->terminal.display, video);
    moves = drain(pty->master);
  }
  EXPECT_NE(moves.find("\xE2\x96\xBA"), std::string::npos) << moves;  // U+25BA pointer
  EXPECT_EQ(moves.find('m'), std::string::npos) << moves;                // no attribute or colour
  EXPECT_LT(moves.size(), 20u) << moves;
  suspend_terminal(pty->terminal);
  std::string handed = drain(pty->master);
  EXPECT_LT(handed.find("\033[39;49m"), handed.find("\033[?1049l")) << handed;
  close_pty_terminal(*pty);
}

// A terminal that wraps at its last column at once (so that a glyph in the
// bottom right corner would scroll it) has its changes drawn by ncurses.
TEST(TerminalScreen, ATerminalWhoseCornerWouldScrollGetsItsChangesThroughNcurses) {
  auto pty = open_pty_terminal("ansi");
  ASSERT_TRUE(pty);
  Video video = filled_with(Cell{'W', 0x07});
  show_screen(pty->terminal.display, video);
  drain(pty->master);
  video.cells[kScreenRows - 1][kScreenColumns - 1] = Cell{'Z', 0x07};
  video.cells[3][3] = Cell{'Y', 0x70};
  show_screen(pty->terminal.display, video);
  std::string second = drain(pty->master);
  EXPECT_NE(second.find('Z'), std::string::npos) << second;
  EXPECT_NE(second.find('Y'), std::string::npos) << second;
  close_pty_terminal(*pty);
}

TEST(TerminalScreen, AsciiStandInsWhenTheLocaleCannotShowTheGlyphs) {
  auto pty = open_in_locale("xterm", "C");
  ASSERT_TRUE(pty);
  Video video;
  video.cells[0][0] = Cell{0xDB, 0x07};
  video.cells[0][1] = Cell{0x10, 0x07};
  show_screen(pty->terminal.display, video);
  std::string out = drain(pty->master);
  EXPECT_NE(out.find("#>"), std::string::npos);
  EXPECT_EQ(out.find('\xE2'), std::string::npos);
  close_pty_terminal(*pty);
}

TEST(TerminalScreen, AUtf8LocaleThatIsNotInstalledStillShowsTheGlyphs) {
  auto pty = open_in_locale("xterm-256color", "xx_XX.UTF-8");
  ASSERT_TRUE(pty);
  Video video;
  video.cells[0][0] = Cell{0xDB, 0x07};
  show_screen(pty->terminal.display, video);
  EXPECT_NE(drain(pty->master).find("\xE2\x96\x88"), std::string::npos);  // U+2588 full block
  close_pty_terminal(*pty);
}

TEST(TerminalScreen, ATerminalThatCannotPlaceTheCursorIsRefused) {
  EXPECT_FALSE(open_pty_terminal("dumb"));
}

TEST(TerminalScreen, SmallTerminalShowsANoticeUntilResizedThenRepaints) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  Video video;
  video.cells[12][40] = Cell{'M', 0x07};
  show_screen(pty->terminal.display, video);
  drain(pty->master);

  set_size(fileno(pty->output), 20, 60);
  raise(SIGWINCH);
  KeyPress key;
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 300), TerminalInput::resized);
  show_screen(pty->terminal.display, video);
  std::string notice = drain(pty->master);
  EXPECT_NE(notice.find("80 columns by 24 rows"), std::string::npos);
  EXPECT_EQ(pty->terminal.display.fit, ScreenFit::too_small);

  // 24 rows show the screen without its row 23; one row less, the notice.
  for (int rows : {24, 23}) {
    set_size(fileno(pty->output), rows, 80);
    raise(SIGWINCH);
    EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 300), TerminalInput::resized);
    show_screen(pty->terminal.display, video);
    EXPECT_EQ(pty->terminal.display.fit, rows == 24 ? ScreenFit::without_row_23 : ScreenFit::too_small);
  }
  EXPECT_NE(drain(pty->master).find("Q or Ctrl-C ends the"), std::string::npos);

  set_size(fileno(pty->output), 30, 100);
  raise(SIGWINCH);
  EXPECT_EQ(read_terminal_key(pty->terminal.keyboard, key, 300), TerminalInput::resized);
  show_screen(pty->terminal.display, video);
  EXPECT_NE(drain(pty->master).find('M'), std::string::npos);  // every cell again, not only changes
  EXPECT_EQ(pty->terminal.display.fit, ScreenFit::whole);
  close_pty_terminal(*pty);
}

TEST(TerminalScreen, MonochromeWhenNoColorIsSet) {
  setenv("NO_COLOR", "1", 1);
  auto pty = open_pty_terminal("xterm-256color");
  unsetenv("NO_COLOR");
  ASSERT_TRUE(pty);
  EXPECT_FALSE(pty->terminal.display.colour);
  Video video;
  video.cells[0][0] = Cell{'R', 0x70};
  show_screen(pty->terminal.display, video);
  std::string out = drain(pty->master);
  EXPECT_NE(out.find(";7mR"), std::string::npos) << out;  // reverse video
  EXPECT_EQ(out.find("47m"), std::string::npos) << out;    // not black on light grey
  EXPECT_EQ(out.find("30m"), std::string::npos) << out;
  close_pty_terminal(*pty);
}

// A full redraw clears the whole screen first: the terminal then repaints every
// cell, so that whatever another program wrote over it goes, even where the
// redraw put back what was there.
TEST(TerminalScreen, AClearOfTheWholeScreenRepaintsEveryCell) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  Video video;
  auto fill = [&video] {
    for (auto& row : video.cells)
      for (Cell& cell : row) cell = Cell{'W', 0x07};
  };
  fill();
  show_screen(pty->terminal.display, video);
  drain(pty->master);
  show_screen(pty->terminal.display, video);
  EXPECT_EQ(drain(pty->master).find('W'), std::string::npos);
  bios_scroll_up(video, 0, 0x07, 0, 0, kScreenRows - 1, kScreenColumns - 1);
  fill();
  show_screen(pty->terminal.display, video);
  std::string again = drain(pty->master);
  EXPECT_GT(std::count(again.begin(), again.end(), 'W'), kScreenRows * kScreenColumns / 2) << again;
  close_pty_terminal(*pty);
}

// A child program gets the terminal as the shell had it; afterwards the whole
// screen is drawn again, since the child may have written anywhere.
TEST(TerminalScreen, SuspendedTerminalResumesWithAFullRepaint) {
  auto pty = open_pty_terminal("xterm-256color");
  ASSERT_TRUE(pty);
  Video video;
  video.cells[7][7] = Cell{'K', 0x07};
  show_screen(pty->terminal.display, video);
  drain(pty->master);
  // In full-screen mode keys come one by one; the child gets lines, echoed, as the shell had them.
  auto line_mode = [&] {
    struct termios modes;
    tcgetattr(fileno(pty->input), &modes);
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  };
  // Flow control is off in full-screen mode, so that Ctrl-S is a key, and the shell's again for the child.
  auto flow_control = [&] {
    struct termios modes;
    tcgetattr(fileno(pty->input), &modes);
    return (modes.c_iflag & IXON) != 0;
  };
  EXPECT_FALSE(line_mode());
  EXPECT_FALSE(flow_control());
  suspend_terminal(pty->terminal);
  EXPECT_NE(drain(pty->master).find("\033[?1049l"), std::string::npos);  // left the alternate screen
  EXPECT_TRUE(line_mode());
  EXPECT_TRUE(flow_control());
  show_screen(pty->terminal.display, video);
  EXPECT_FALSE(line_mode());
  EXPECT_FALSE(flow_control());
  std::string again = drain(pty->master);
  EXPECT_NE(again.find("\033[?1049h"), std::string::npos);
  EXPECT_NE(again.find('K'), std::string::npos);
  close_pty_terminal(*pty);
}

}  // namespace
