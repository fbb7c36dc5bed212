#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "testing/harness.h"

namespace {

struct Parsed {
  bool ok;
  HostOptions options;
  std::string error;
};

Parsed parse(std::vector<const char*> args) {
  // The parser skips argv[0], so without a name in front the first real argument would be lost.
  args.insert(args.begin(), "brimstave");
  Parsed parsed;
  parsed.ok = parse_host_options(static_cast<int>(args.size()), args.data(), parsed.options, parsed.error);
  return parsed;
}

TEST(HostOptions, TheTailIsBuiltAsDosBuildsIt) {
  struct Case {
    std::vector<const char*> args;
    const char* tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"m"}, " m"},
      {{"/M", "x"}, " /M x"},
      {{"--memory=98320", "a:", "-s"}, " a: -s"},
      {{"--", "--memory=5"}, " --memory=5"},  // "--" ends the host options
      {{"--pool=20000", "--", "--", "x"}, " -- x"},
      {{"plain", "--keys"}, " plain --keys"},  // options end at the first argument that is not one
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.args);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.command_tail, c.tail);
  }
}

TEST(HostOptions, TheTailIsCutAt126Characters) {
  std::string word(200, 'A');
  Parsed parsed = parse({word.c_str()});
  ASSERT_TRUE(parsed.ok);
  // One blank and 125 letters make 126; the other 75 letters are dropped.
  EXPECT_EQ(parsed.options.command_tail, " " + std::string(125, 'A'));
}

TEST(HostOptions, ReadsMemoryPoolAndFlags) {
  Parsed parsed = parse({"--memory=0", "--pool=67108864", "--keys", "--help", "--version", "--no-sync"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.options.no_sync);
  EXPECT_FALSE(parse({}).options.no_sync);
  EXPECT_EQ(parsed.options.memory_bytes, 0u);
  EXPECT_EQ(parsed.options.pool_bytes, 67108864u);
  EXPECT_TRUE(parsed.options.key_probe);
  EXPECT_TRUE(parsed.options.show_help);
  EXPECT_TRUE(parsed.options.show_version);
  EXPECT_EQ(parse({}).options.memory_bytes, 589824u);
  EXPECT_FALSE(parse({}).options.pool_bytes);
  EXPECT_EQ(parse({"--pool=0"}).options.pool_bytes, 0u);  // given: the budget check refuses it
  EXPECT_EQ(parse({"--memory=1048576"}).options.memory_bytes, 1048576u);
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  struct Case {
    const char* arg;
    const char* error_start;
  };
  for (const Case& c : {Case{"--memory=1048577", "--memory takes"}, Case{"--memory=", "--memory takes"},
                        Case{"--memory=1025K", "--memory takes"}, Case{"--memory=-1", "--memory takes"},
                        Case{"--memory=12KB", "--memory takes"}, Case{"--pool=65M", "--pool takes"},
                        Case{"--pool=K", "--pool takes"},
                        Case{"--memory", "--memory takes"}, Case{"--pool=67108865", "--pool takes"},
                        Case{"--pool=x", "--pool takes"}, Case{"--pool", "--pool takes"},
                        Case{"--colour", "unknown option --colour"}, Case{"--memoryx=5", "unknown option"},
                        Case{"--drive", "--drive takes L=DIR"}}) {
    Parsed parsed = parse({c.arg});
    EXPECT_FALSE(parsed.ok) << c.arg;
    EXPECT_EQ(parsed.error.rfind(c.error_start, 0), 0u) << c.arg << ": " << parsed.error;
  }
}

// Byte figures take K and M as --drive's free= and cluster= do.
TEST(HostOptions, ByteFiguresTakeKAndM) {
  struct Case {
    const char* arg;
    uint32_t memory;
    uint32_t pool;
  };
  for (const Case& c : {Case{"--pool=64K", 589824, 65536}, Case{"--pool=64M", 589824, 67108864},
                        Case{"--memory=12k", 12288, 0}, Case{"--memory=1M", 1048576, 0}}) {
    Parsed parsed = parse({c.arg});
    ASSERT_TRUE(parsed.ok) << c.arg << ": " << parsed.error;
    EXPECT_EQ(parsed.options.memory_bytes, c.memory) << c.arg;
    EXPECT_EQ(parsed.options.pool_bytes.value_or(0), c.pool) << c.arg;
  }
}

// An option given twice is refused, whatever its values: none of them wins silently.
TEST(HostOptions, ARepeatedOptionIsRefused) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--pool=1K", "--pool=2K"}, "--pool is given twice"},
      {{"--memory=5", "--keys", "--memory=5"}, "--memory is given twice"},
      {{"--keys", "--keys"}, "--keys is given twice"},
      {{"--last-dir=a", "--last-dir=b"}, "--last-dir is given twice"},
      {{"--drive=D=/tmp,free=1K,free=2K"}, "--drive setting free is given twice"},
      {{"--drive", "D=/tmp,readonly,label=x,readonly"}, "--drive setting readonly is given twice"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(HostOptions, DrivesTakeBothSpellings) {
  Parsed parsed = parse({"--drive=D=/tmp", "--drive", "E=/", "x"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.options.drives.size(), 2u);
  EXPECT_EQ(parsed.options.drives[0].letter, 'D');
  EXPECT_EQ(parsed.options.drives[1].letter, 'E');
  // Shows that "E=/" was used up as the value of --drive: left unread, it would have ended the
  // options and stood in the tail before "x".
  EXPECT_EQ(parsed.options.command_tail, " x");
}

// Of the arguments after the options, the first that names a directory is the
// start directory and a second one the right window's; a lone m or /m stays the
// tail even where such a directory exists, and so does everything else.
TEST(HostOptions, DirectoryArgumentsAreTheStartDirectories) {
  HostTree tree;
  for (const char* dir : {"music", "src", "backup", "m"}) make_directory_at(tree, dir);
  make_file(tree, "notes.txt", 1);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(tree.root.c_str()), 0);
  struct Case {
    std::vector<const char*> args;
    const char* start;
    const char* second;
    const char* tail;
  };
  const Case cases[] = {
      {{"music"}, "music", "", ""},
      {{"src", "backup"}, "src", "backup", ""},
      {{"m", "music"}, "music", "", " m"},
      {{"notes.txt", "/M", "src", "x", "backup", "music"}, "src", "backup", " notes.txt /M x music"},
      {{"--pool=20000", "--", "src"}, "src", "", ""},
      {{"nowhere", "--keys"}, "", "", " nowhere --keys"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.start_dir, c.start) << c.tail;
    EXPECT_EQ(parsed.options.second_dir, c.second) << c.tail;
    EXPECT_EQ(parsed.options.command_tail, c.tail);
  }
  // An argument written as a path must name a directory; a mistyped one is
  // refused, not taken into the tail (where an m in it would mean monochrome).
  for (const char* path : {"~/lefft", "./nowhere", ".config", "src/nowhere", "/no/such", "./notes.txt", "~"}) {
    for (std::vector<const char*> args : {std::vector<const char*>{path}, std::vector<const char*>{"src", "backup", path}}) {
      Parsed parsed = parse(args);
      EXPECT_FALSE(parsed.ok) << path;
      EXPECT_EQ(parsed.error, std::string("no such directory: ") + path);
    }
  }
  // The two windows never show one directory, however it is spelt.
  Parsed same = parse({"src", "./src/../src"});
  EXPECT_FALSE(same.ok);
  EXPECT_EQ(same.error, "./src/../src is the start directory src again; the two windows show two directories");
  ASSERT_EQ(chdir(before), 0);
}

}  // namespace
