#pragma once
// End-to-end test helper: the built program in a detached tmux pane (80x25
// unless a test says otherwise) on a tmux server of the test's own, keys sent
// as a user types them, the pane read back.
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_tools.h"
#include "testing/harness.h"

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Line editing, echo, signals and output newline handling on in `stty -a` output.
inline void expect_line_mode(std::string modes) {
  modes = " " + modes + " ";
  for (char& ch : modes)
    if (ch == '\n') ch = ' ';
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "onlcr"}) {
    EXPECT_NE(modes.find(std::string(" ") + mode), std::string::npos) << mode << " in " << modes;
    EXPECT_EQ(modes.find(std::string(" -") + mode + " "), std::string::npos) << mode << " in " << modes;
  }
}

/// What runs the program so that a directory of mode 0 is closed to it:
/// nothing for a user, for root the host's capabilities to pass it dropped;
/// "unavailable" for root without setpriv.
inline std::string without_override() {
  if (getuid() != 0) return "";
  return run_command("setpriv --version >/dev/null 2>&1").status == 0
             ? "setpriv --bounding-set=-dac_override,-dac_read_search "
             : "unavailable";
}

inline bool tmux_available() { return run_command("tmux -V 2>/dev/null").status == 0; }

/// One tmux server of the test's own whose single pane runs the program through
/// sh in a directory of `tree`. After the program the shell writes its exit
/// status and the terminal modes to files in the tree, and "ended" on the pane.
struct TmuxPane {
  HostTree tree;
  int width = 80, height = 25;  ///< the pane's columns and rows, for start
  /// The server's socket lies outside the tree: made as the pane starts, it
  /// would change the stamp of the directory that holds it, which a listing
  /// shows on its ".." line, after the test took the screen it expects.
  HostTree socket_dir;
  /// The panes get the same environment whoever runs the tests: a UTF-8
  /// locale, and /bin/sh to run their commands (the server takes $SHELL, else
  /// the login shell, which for a service user such as nobody runs nothing);
  /// -u reads the pane back in UTF-8.
  std::string tmux = "env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 SHELL=/bin/sh tmux -u -f /dev/null -S " +
                     shell_quoted((socket_dir.root / "tmux.socket").string());

  TmuxPane() = default;
  /// Starts the program at once in the tree's root.
  TmuxPane(const std::string& environment, const std::string& program_arguments) {
    start(environment, program_arguments);
  }
  /// The program goes before its terminal: a hang-up while the sanitizer
  /// build's leak checker stops the program at its exit sends a SIGCONT that
  /// cancels the checker's SIGSTOP, and both then wait for ever.
  ~TmuxPane() {
    int shell = std::atoi(pane_format("#{pane_pid}").c_str());
    for (pid_t program : shell > 0 ? descendants_running(shell, BRIMSTAVE_BINARY) : std::vector<pid_t>{}) {
      EXPECT_TRUE(end_process(program, std::chrono::seconds(5))) << "the program " << program << " did not end";
    }
    run_command(tmux + " kill-server 2>/dev/null");
  }

  /// `environment`: variable settings for the program, TERM among them;
  /// `directory`: where it starts, relative to the tree's root.
  void start(const std::string& environment, const std::string& program_arguments, const std::string& directory = "") {
    std::string root = shell_quoted(tree.root.string());
    // The shell catches Ctrl-C and Ctrl-\ itself so that it lives on to report the status.
    std::string script = "trap : INT QUIT; ulimit -c 0; cd " + shell_quoted((tree.root / directory).string()) + " && " +
                         environment + " " + BRIMSTAVE_BINARY + " " + program_arguments + "; echo $? > " + root +
                         "/status.txt; stty -a > " + root + "/stty.txt; echo ended; exec sleep 600";
    run_command(tmux + " new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " -s e2e " +
                shell_quoted("exec sh -c " + shell_quoted(script)) + " 2>&1");
  }

  /// Starts an interactive shell with job control in `directory` of the tree, for
  /// the test to type commands into; its prompt is "$ ".
  void start_shell(const std::string& directory = "") {
    std::string script = "cd " + shell_quoted((tree.root / directory).string()) +
                         " && exec env -i TERM=tmux-256color HOME=/root PATH=/usr/bin:/bin PS1='$ ' bash --norc --noprofile -i";
    run_command(tmux + " new-session -d -x 80 -y 25 -s e2e " + shell_quoted("exec sh -c " + shell_quoted(script)) + " 2>&1");
  }

  std::string screen() const { return run_command(tmux + " capture-pane -p -t e2e").output; }
  /// The pane's rows; with `attributes`, their attributes as escape sequences among the text.
  std::vector<std::string> rows(bool attributes = false) const {
    std::vector<std::string> rows;
    std::istringstream in(run_command(tmux + " capture-pane -p" + (attributes ? " -e" : "") + " -t e2e").output);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  std::string pane_format(const std::string& format) const {
    return run_command(tmux + " display-message -p -t e2e " + shell_quoted(format) + " 2>/dev/null").output;
  }
  void send(const std::string& keys) const { run_command(tmux + " send-keys -t e2e " + keys); }

  /// Polls the pane every 20 ms for up to 15 seconds: on a loaded machine the
  /// program may take seconds to start; a ready pane ends the wait at once.
  bool wait_for(const std::function<bool(const std::string&)>& ready) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  int exit_status() const { return std::stoi(read_text_file(tree.root / "status.txt")); }
  /// Sends Q and waits for the shell's "ended": success when the program ended with status 0.
  testing::AssertionResult ends_by_q() const {
    send("q");
    if (!wait_for_text("ended")) return testing::AssertionFailure() << "the program did not end by its Q:\n" << screen();
    std::string status = read_text_file(tree.root / "status.txt");
    if (status != "0\n") return testing::AssertionFailure() << "the program ended with status " << status;
    return testing::AssertionSuccess();
  }
};

/// The terminal as the shell wants it after the program: out of the alternate
/// screen, cursor shown, keypad and cursor keys in normal mode, and line
/// editing, echo, signals and output newline handling on in `stty -a` output
/// (by default what the pane's shell wrote after the program).
inline void expect_clean_terminal(const TmuxPane& pane, std::string modes = "") {
  EXPECT_EQ(pane.pane_format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0\n");
  if (modes.empty()) modes = read_text_file(pane.tree.root / "stty.txt");
  expect_line_mode(modes);
}

