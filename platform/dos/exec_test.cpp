/*
 * Runs small host scripts through dos_execute and checks what the child saw, what the console
 * showed and whether the terminal was handed over. A test writes its programs into a TempDir
 * mounted as drive C, starts a machine there and builds an ExecBlock from environment_block and
 * command_tail. The block holds bare pointers into those vectors, so they must outlive the call.
 * Scripts report back through files in their current directory, which the test then reads from the
 * host side.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_fixture.h"
#include "platform/signals.h"

namespace {

// A DOS parameter block's environment: NUL-terminated strings and an empty one.
std::vector<uint8_t> environment_block(const std::vector<std::string>& variables) {
  std::vector<uint8_t> block;
  for (const std::string& v : variables) {
    block.insert(block.end(), v.begin(), v.end());
    block.push_back(0);
  }
  // The empty string ends the block. Without variables the block is this single zero byte, and the
  // child gets the host environment unchanged.
  block.push_back(0);
  return block;
}

// A host file that the host may execute.
void make_script(const std::string& path, const std::string& content) {
  write_host_file(path, content);
  // write_host_file leaves a new file without execute permission, and dos_execute refuses such a
  // program.
  chmod(path.c_str(), 0755);
}

// Builds a DOS command tail: a count byte, the text, then a carriage return that the count leaves
// out. " a:/s  second" gives 13 in byte 0 and the return in byte 14. The text may have at most 126
// characters, or the return would fall outside the 128 bytes.
std::vector<uint8_t> command_tail(const std::string& text) {
  std::vector<uint8_t> tail(128, 0);
  tail[0] = static_cast<uint8_t>(text.size());
  std::memcpy(tail.data() + 1, text.data(), text.size());
  tail[1 + text.size()] = '\r';
  return tail;
}

}  // namespace

TEST(DosExecute, AScriptGetsItsArgumentsEnvironmentAndDirectory) {
  TempDir dir;
  mkdir((dir.path + "/tools").c_str(), 0755);
  mkdir((dir.path + "/work").c_str(), 0755);
  // The #! line lets the host execute this file directly, so its COM name does not matter; the
  // name only rules out the fallback through sh.
  make_script(dir.path + "/tools/RUN.COM",
              "#!/bin/sh\n"
              "{ echo \"args:$#:$1:$2\"; echo \"dir:$(pwd)\"; echo \"home:$HOME\"; echo \"extra:$EXTRA\";"
              " echo \"path:$PATH\"; } > \"$(pwd)/out.txt\"\n");
  DosConfig config = drive_config(dir.path);
  auto machine = start_machine(config);
  ASSERT_TRUE(dos_change_directory(machine->dos, "C:\\WORK"));
  std::vector<uint8_t> env = environment_block({"COMSPEC=C:\\SH", "EXTRA=set by the block", "PATH=C:\\TOOLS\\;C:\\"});
  std::vector<uint8_t> tail = command_tail(" a:/s  second");
  ExecBlock block{env.data(), tail.data(), nullptr, nullptr};
  // The blanks after the name are cut off before the path is resolved.
  EXPECT_TRUE(dos_execute(machine->dos, "C:\\TOOLS\\RUN.COM        ", block));
  std::string out = read_host_file(dir.path + "/work/out.txt");
  EXPECT_NE(out.find("args:2:a:/s:second\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dir:" + dir.path + "/work\n"), std::string::npos) << out;
  EXPECT_NE(out.find("home:/root\n"), std::string::npos) << out;  // the host environment stays whole
  EXPECT_NE(out.find("extra:set by the block\n"), std::string::npos) << out;
  EXPECT_NE(out.find("path:/usr/bin:/bin:" + dir.path + "/tools:" + dir.path + "\n"), std::string::npos) << out;
  EXPECT_EQ(machine->console.terminal_handoffs, 1);
}

// The tail is split as a DOS C program's start-up code splits it, with no
// wildcard or variable expansion.
TEST(DosExecute, TheTailIsSplitAsDosCProgramsSplitIt) {
  TempDir dir;
  // Brackets make blanks inside an argument and empty arguments visible. The redirection truncates
  // out.txt even when there are no arguments, so the empty tail does not read the previous case's
  // output.
  make_script(dir.path + "/ARGS.COM", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(pwd)/out.txt\"\n");
  auto machine = start_machine(drive_config(dir.path));
  std::vector<uint8_t> env = environment_block({});
  struct Case {
    const char* tail;
    const char* arguments;
  };
  // Quotes may open in the middle of a word and join its parts, a backslash before a quote makes
  // it literal, and an empty pair of quotes is an argument of its own. A backslash before anything
  // else stays as it is.
  for (const Case& c : {Case{" a  b\tc", "[a]\n[b]\n[c]\n"}, Case{" \"two  words\" x", "[two  words]\n[x]\n"},
                        Case{" a\"b c\"d", "[ab cd]\n"}, Case{" \\\"q\\\" \"\"", "[\"q\"]\n[]\n"},
                        Case{" C:\\DIR\\ *.* $HOME", "[C:\\DIR\\]\n[*.*]\n[$HOME]\n"}, Case{"", ""}}) {
    std::vector<uint8_t> tail = command_tail(c.tail);
    ExecBlock block{env.data(), tail.data(), nullptr, nullptr};
    EXPECT_TRUE(dos_execute(machine->dos, "C:\\ARGS.COM", block)) << c.tail;
    EXPECT_EQ(read_host_file(dir.path + "/out.txt"), c.arguments) << c.tail;
  }
}

// A program that cannot start says why, on the console where its output would be.
TEST(DosExecute, AProgramThatCannotStartSaysWhy) {
  TempDir dir;
  write_host_file(dir.path + "/PLAIN.COM", "not a program");
  mkdir((dir.path + "/DIR.COM").c_str(), 0755);
  write_host_file(dir.path + "/TOOL", "not a program either");
  auto machine = start_machine(drive_config(dir.path));
  std::vector<uint8_t> env = environment_block({});
  std::vector<uint8_t> tail = command_tail("");
  ExecBlock block{env.data(), tail.data(), nullptr, nullptr};
  struct Case {
    const char* program;
    const char* reason;
  };
  // PLAIN.COM fails the permission check before the fork. DIR.COM passes it, as a directory has
  // execute bits, and is refused only by execve, whose errno comes back through the pipe. The last
  // case also shows that the message uses the canonical name, without the final dot and blanks.
  for (const Case& c : {Case{"C:\\NONE.COM", "cannot run C:\\NONE.COM: No such file or directory\r\n"},
                        Case{"C:\\PLAIN.COM", "cannot run C:\\PLAIN.COM: Permission denied\r\n"},
                        Case{"C:\\DIR.COM", "cannot run C:\\DIR.COM: Permission denied\r\n"},
                        Case{"C:\\TOOL.        ", "cannot run C:\\TOOL: Permission denied\r\n"}}) {
    machine->console.console_output.clear();
    EXPECT_FALSE(dos_execute(machine->dos, c.program, block)) << c.program;
    EXPECT_EQ(machine->console.console_output, c.reason);
  }
  EXPECT_EQ(machine->console.terminal_handoffs, 4);  // the child's screen comes first, whatever follows
}

// A file the host cannot execute as it is runs through sh only when it is
// text and no DOS program by its name; machine code never does, so the lines
// of text inside a binary never run as commands.
TEST(DosExecute, OnlyTextThatIsNoDosProgramRunsThroughSh) {
  TempDir dir;
  auto machine = start_machine(drive_config(dir.path));
  std::vector<uint8_t> env = environment_block({});
  std::vector<uint8_t> tail = command_tail("");
  ExecBlock block{env.data(), tail.data(), nullptr, nullptr};
  const std::string runs = "echo ran > ran.txt\n";
  // Holds the control bytes that still count as text: tab, form feed, carriage return and line
  // feed. The leading # makes the line a comment for sh.
  const std::string text = "# caf\xC3\xA9, a tab\t, a page\f and a DOS line end\r\n" + runs;
  // The explicit length keeps the NUL bytes, at which a plain C string would end. The line feed
  // puts the command on a line of its own, where sh would run it if it were ever given the file.
  const std::string mz = std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10) + "\n" + runs;
  struct Case {
    const char* name;
    std::string content;
    bool ran;
  };
  // The probe reads 512 bytes. In CUT the # and 510 dashes fill 511, so the first byte of the
  // two-byte character is the last one read. In LATER the escape byte lies at offset 620 and is
  // not seen. LATIN has a lead byte with no continuation after it, and OVERLONG starts with a byte
  // that no UTF-8 character may have.
  const Case cases[] = {
      {"TOOL", text, true},
      {"CUT", "#" + std::string(510, '-') + "\xC3\xA9\n" + runs, true},  // a character across the first block's end
      {"LATER", runs + "#" + std::string(600, '-') + "\x1B\n", true},     // past the first block nothing counts
      {"TOOL.COM", text, false},
      {"TOOL.EXE", text, false},
      {"PROG", mz, false},
      {"ESCAPE", "# \x1B[31m\n" + runs, false},
      {"DELETE", "# \x7F\n" + runs, false},
      {"LATIN", "# caf\xE9\n" + runs, false},
      {"OVERLONG", "# \xC0\xAF\n" + runs, false},
  };
  for (const Case& c : cases) {
    make_script(dir.path + "/" + c.name, c.content);
    // A file left by an earlier case would make this one look as if it had run.
    unlink((dir.path + "/ran.txt").c_str());
    machine->console.console_output.clear();
    std::string program = std::string("C:\\") + c.name;
    EXPECT_EQ(dos_execute(machine->dos, program.c_str(), block), c.ran) << c.name;
    EXPECT_EQ(access((dir.path + "/ran.txt").c_str(), F_OK) == 0, c.ran) << c.name;
    EXPECT_EQ(machine->console.console_output, c.ran ? "" : "cannot run " + program + ": Exec format error\r\n");
  }
}

TEST(DosExecute, HostProgramsAreRegularFilesTheUserMayExecute) {
  TempDir dir;
  make_script(dir.path + "/run", "#!/bin/sh\n");
  write_host_file(dir.path + "/plain", "text");
  mkdir((dir.path + "/sub").c_str(), 0755);
  symlink((dir.path + "/run").c_str(), (dir.path + "/link").c_str());
  auto machine = start_machine(drive_config(dir.path));
  struct Case {
    const char* path;
    bool program;
  };
  // A final dot names the same file as no dot, and a link to a program counts as one. SUB has
  // execute permission too, but is no regular file.
  for (const Case& c : {Case{"C:\\RUN.", true}, Case{"C:\\RUN", true}, Case{"C:\\LINK", true},
                        Case{"C:\\PLAIN", false}, Case{"C:\\SUB", false}, Case{"C:\\NONE", false}})
    EXPECT_EQ(dos_is_host_program(machine->dos, c.path), c.program) << c.path;
}

TEST(DosExecute, ComspecNamesTheHostShell) {
  TempDir dir;
  // No drive is added here: program_file compares the name with COMSPEC before it resolves any
  // path, and then takes the host shell.
  DosConfig config;
  config.host_start_dir = dir.path;
  config.host_environment = {"SHELL=/bin/sh", "HOME=/root"};
  auto machine = start_machine(config);
  const std::vector<uint8_t>& env = dos_environment(machine->dos);
  std::string first(reinterpret_cast<const char*>(env.data()));
  EXPECT_EQ(first.substr(0, 8), "COMSPEC=");
  EXPECT_EQ(first.substr(8), "C:\\BIN\\SH");
  std::vector<uint8_t> no_env = environment_block({});
  std::vector<uint8_t> script_tail = command_tail(" -c true");
  ExecBlock block{no_env.data(), script_tail.data(), nullptr, nullptr};
  // True means that the shell was started; its exit status plays no part in the result.
  EXPECT_TRUE(dos_execute(machine->dos, first.substr(8).c_str(), block));
}

TEST(DosExecute, CtrlCWhileAChildRunsIsTheChilds) {
  TempDir dir;
  // The program is forked directly from this process, so $PPID is the test itself. The interrupt
  // arrives while dos_execute waits for the child.
  make_script(dir.path + "/INT.COM", "#!/bin/sh\nkill -INT $PPID\necho survived > \"$(pwd)/out.txt\"\n");
  auto machine = start_machine(drive_config(dir.path));
  std::vector<uint8_t> env = environment_block({});
  std::vector<uint8_t> tail = command_tail("");
  ExecBlock block{env.data(), tail.data(), nullptr, nullptr};
  int before = break_signal();
  EXPECT_TRUE(dos_execute(machine->dos, "C:\\INT.COM", block));  // this process would have died of it
  // The interrupt must not be kept as a break for this program either, once the wait is over.
  EXPECT_EQ(break_signal(), before);
  EXPECT_EQ(read_host_file(dir.path + "/out.txt"), "survived\n");
}
