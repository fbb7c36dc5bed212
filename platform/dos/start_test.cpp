#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"

TEST(DosStart, PrefixEnvironmentAndMemory) {
  TempDir dir;
  DosConfig config = drive_config(dir.path);
  config.memory_bytes = 98320;
  config.host_environment = {"HOME=/root", "COMSPEC=ignored", "TERM=xterm"};
  auto machine = start_machine(config);
  const uint8_t* prefix = dos_program_prefix(machine->dos);
  uint32_t top = dos_memory_top(machine->dos);
  EXPECT_EQ(top - dos_data_paragraph(machine->dos), 98320u / 16);
  EXPECT_EQ(prefix[2] | prefix[3] << 8, top & 0xFFFF);
  EXPECT_TRUE(dos_resize_memory(machine->dos, dos_data_paragraph(machine->dos) + 4096));
  EXPECT_FALSE(dos_resize_memory(machine->dos, top + 1));

  const std::vector<uint8_t>& env = dos_environment(machine->dos);
  std::vector<std::string> strings;
  for (size_t at = 0; at < env.size() && env[at] != 0; at += strings.back().size() + 1)
    strings.push_back(reinterpret_cast<const char*>(env.data() + at));
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].substr(0, 8), "COMSPEC=");
  EXPECT_EQ(strings[1], "HOME=/root");
  EXPECT_EQ(strings[2], "TERM=xterm");
  EXPECT_EQ(env.back(), 0);

  dos_set_command_tail(machine->dos, " a:/s b:x.txt");
  EXPECT_EQ(prefix[0x80], 13);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(prefix + 0x81), 14), " a:/s b:x.txt\r");
  EXPECT_EQ(prefix[0x5C], 1);
  EXPECT_EQ(prefix[0x6C], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(prefix + 0x6D), 11), "X       TXT");

  dos_set_command_tail(machine->dos, std::string(200, 'm'));
  EXPECT_EQ(prefix[0x80], 126);
  EXPECT_EQ(prefix[0x81 + 126], '\r');
}

TEST(DosStart, StandardHandlesAreTheHostStreams) {
  TempDir dir;
  auto machine = start_machine(drive_config(dir.path));
  uint16_t moved = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dos_write(machine->dos, 1, "to stdout\r\n", 11, moved));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\r\n");
  EXPECT_EQ(moved, 11);
  EXPECT_FALSE(dos_write(machine->dos, 7, "x", 1, moved));
  EXPECT_FALSE(dos_read(machine->dos, 9, nullptr, 1, moved));
}

// COMSPEC names the host's shell by its DOS path; its directory is listed only
// where another spelling of the shell's name may come before it.
TEST(DosStart, ComspecNamesTheShellListingItsDirectoryOnlyWhereTheNameNeedsIt) {
  struct Case {
    std::vector<const char*> others;
    const char* comspec;
    bool listed;
  };
  for (const Case& c : {Case{{"zsh", "bash", "shell"}, "COMSPEC=C:\\TOOLS\\BIN\\SH", false},
                        Case{{"Sh"}, "COMSPEC=C:\\TOOLS\\BIN\\SH~1", true}}) {
    TempDir dir;
    mkdir((dir.path + "/tools").c_str(), 0755);
    mkdir((dir.path + "/tools/bin").c_str(), 0755);
    write_host_file(dir.path + "/tools/bin/sh", "");
    for (const char* other : c.others) write_host_file(dir.path + "/tools/bin/" + other, "");
    DosConfig config = drive_config(dir.path);
    config.host_environment = {"SHELL=" + dir.path + "/tools/bin/sh"};
    auto machine = start_machine(config);
    const std::vector<uint8_t>& env = dos_environment(machine->dos);
    EXPECT_EQ(reinterpret_cast<const char*>(env.data()), std::string(c.comspec));
    EXPECT_EQ(directory_listed(machine->dos.host->names, dir.path + "/tools/bin"), c.listed) << c.comspec;
  }
}
