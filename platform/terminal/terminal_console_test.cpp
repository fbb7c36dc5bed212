// The terminal console of the program on a pseudo-terminal, in a process of
// its own (it takes standard input and output and installs signal handlers).
#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void write_row(Video& video, int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) video.cells[row][i] = Cell{static_cast<uint8_t>(text[i]), 0x07};
}

// Everything a forked process running `body` on the console writes to its
// terminal, an 80x25 xterm, until it ends.
std::string console_output(void (*body)(Console& console)) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
  struct winsize size = {};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  pid_t pid = fork();
  if (pid == 0) {
    int slave = open(ptsname(master), O_RDWR);
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
    std::unique_ptr<Console> console = make_terminal_console();
    body(*console);
    console.reset();
    _exit(0);
  }
  std::string out;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) out.append(buffer, static_cast<size_t>(n));
      if (n > 0) continue;
    }
    if (waitpid(pid, nullptr, WNOHANG) != 0) break;
  }
  close(master);
  return out;
}

// A status line that comes too soon after the last one is not drawn at once,
// but the next offer after the interval (the next DOS call) draws it.
TEST(TerminalConsole, AStatusSkippedByTheThrottleIsShownAtTheNextOfferPastTheInterval) {
  std::string out = console_output([](Console& console) {
    Video video;
    write_row(video, 24, "first status");
    console.show_progress(video);
    write_row(video, 24, "later status");
    console.show_progress(video);
    usleep(150 * 1000);
    console.show_progress(video);  // as each DOS call offers it
  });
  EXPECT_NE(out.find("first status"), std::string::npos) << out;
  EXPECT_NE(out.find("later"), std::string::npos) << out;
}

}  // namespace
