#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/names.h"

namespace {

// The DOS name under which each host name of a directory is found (its own host file read back).
std::string alias_of(DosMachine& machine, const TempDir& dir, const std::string& host_name) {
  for (const std::string& name : found_names(machine, "C:\\*.*", 0x16)) {
    uint16_t handle = 0;
    if (!dos_open(machine.dos, ("C:\\" + name).c_str(), 0, handle)) continue;
    char buffer[256] = {};
    uint16_t moved = 0;
    dos_read(machine.dos, handle, buffer, sizeof buffer - 1, moved);
    dos_close(machine.dos, handle);
    if (buffer == host_name) return name;
  }
  (void)dir;
  return "(none)";
}

}  // namespace

TEST(DosNames, HostNamesGetTheirOwnFormOrAnAlias) {
  struct Case {
    const char* host;
    const char* dos;
  };
  const Case cases[] = {
      {"README.md", "README.MD"},
      {"README", "README"},          // the exact upper-case spelling keeps the name
      {"Readme", "README~1"},        // the others of that folded form, in byte order
      {"readme", "README~2"},
      {"CMakeLists.txt", "CMAKEL~1.TXT"},
      {"Annual Budget.docx", "ANNUAL~1.DOC"},
      {"Annual Report.docx", "ANNUAL~2.DOC"},
      {".bashrc", "BASHRC~1"},
      {"con.txt", "CON~1.TXT"},
      {"LPT1", "LPT1~1"},
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"},          // é has the capital É (90h) in the code page
      {"na\xC3\xAFve\xE2\x82\xAC.txt", "NA\x8BVE_~1.TXT"},  // ï has none; € is not in the code page
      {"a.b.c", "AB~1.C"},
      {"my file.txt", "MYFILE~1.TXT"},
      {"x+y.txt", "X_Y~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"LONGNA~1.TXT", "LONGNA~1.TXT"},  // a valid 8.3 name is kept, and its tail is taken
      {"longname1.txt", "LONGNA~2.TXT"},
      {"abc.", "ABC~1"},
      // Bytes of no well-formed character become "_" one by one: overlong forms
      // (of AB, C and D), a surrogate, a value past U+10FFFF.
      {"\xC1\x81\xC1\x82.TXT", "____~1.TXT"},
      {"x\xE0\x81\x83.TXT", "X___~1.TXT"},
      {"y\xF0\x80\x81\x84", "Y____~1"},
      {"s\xED\xA0\x80.txt", "S___~1.TXT"},
      {"m\xF4\x90\x80\x80.txt", "M____~1.TXT"},
  };
  TempDir dir;
  for (const Case& c : cases) write_host_file(dir.path + "/" + c.host, c.host);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_NE(machine, nullptr);
  for (const Case& c : cases) EXPECT_EQ(alias_of(*machine, dir, c.host), c.dos) << c.host;

  // The next run over the same directory gives the same names.
  auto again = start_machine(drive_config(dir.path));
  for (const Case& c : cases) EXPECT_EQ(alias_of(*again, dir, c.host), c.dos) << c.host;
}

TEST(DosNames, AliasesStayWhileTheirHostNameExistsAndFreedTailsStayReservedForTheRun) {
  TempDir dir;
  for (const char* name : {"Annual Budget.docx", "Annual Report.docx"}) write_host_file(dir.path + "/" + name, name);
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_EQ(alias_of(*machine, dir, "Annual Report.docx"), "ANNUAL~2.DOC");

  write_host_file(dir.path + "/Annual Aardvark.docx", "Annual Aardvark.docx");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Aardvark.docx"), "ANNUAL~3.DOC");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Report.docx"), "ANNUAL~2.DOC");

  remove((dir.path + "/Annual Budget.docx").c_str());
  write_host_file(dir.path + "/Annual Zebra.docx", "Annual Zebra.docx");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Zebra.docx"), "ANNUAL~4.DOC");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Report.docx"), "ANNUAL~2.DOC");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Aardvark.docx"), "ANNUAL~3.DOC");
  // The host name that comes back gets its own alias again.
  write_host_file(dir.path + "/Annual Budget.docx", "Annual Budget.docx");
  EXPECT_EQ(alias_of(*machine, dir, "Annual Budget.docx"), "ANNUAL~1.DOC");
}

// Another program replaces "alpha one.txt" by "alpha other.txt": the listing that
// still shows ALPHAO~1.TXT must not reach the newcomer through that name.
TEST(DosNames, AStaleNameFindsNothingRatherThanAnotherFile) {
  TempDir dir;
  write_host_file(dir.path + "/alpha one.txt", "alpha one.txt");
  write_host_file(dir.path + "/notes.txt", "notes.txt");
  auto machine = start_machine(drive_config(dir.path));
  DosServices& dos = machine->dos;
  ASSERT_EQ(alias_of(*machine, dir, "alpha one.txt"), "ALPHAO~1.TXT");
  ASSERT_EQ(alias_of(*machine, dir, "notes.txt"), "NOTES.TXT");
  for (const char* gone : {"alpha one.txt", "notes.txt"}) remove((dir.path + "/" + gone).c_str());
  for (const char* newcomer : {"alpha other.txt", "Notes.txt"}) write_host_file(dir.path + "/" + newcomer, newcomer);
  uint16_t handle = 0;
  uint8_t attributes = 0;
  for (const char* stale : {"C:\\ALPHAO~1.TXT", "C:\\NOTES.TXT"}) {
    SCOPED_TRACE(stale);
    EXPECT_FALSE(dos_find_first(dos, stale, 0x16));
    EXPECT_FALSE(dos_open(dos, stale, 0, handle));
    EXPECT_FALSE(dos_get_attributes(dos, stale, attributes));
    EXPECT_FALSE(dos_set_attributes(dos, stale, kAttrReadOnly));
    EXPECT_FALSE(dos_rename(dos, stale, "C:\\RENAMED.TXT"));
    EXPECT_FALSE(dos_delete(dos, stale));
  }
  EXPECT_EQ(alias_of(*machine, dir, "alpha other.txt"), "ALPHAO~2.TXT");
  EXPECT_EQ(alias_of(*machine, dir, "Notes.txt"), "NOTES~1.TXT");
  EXPECT_EQ(read_host_file(dir.path + "/alpha other.txt"), "alpha other.txt");
  // Another run over the same directory names it as any run does.
  auto again = start_machine(drive_config(dir.path));
  EXPECT_EQ(alias_of(*again, dir, "alpha other.txt"), "ALPHAO~1.TXT");
  EXPECT_EQ(alias_of(*again, dir, "Notes.txt"), "NOTES.TXT");
  // A name the user gives an entry of their own is free to take.
  ASSERT_TRUE(dos_create(dos, "C:\\ALPHAO~1.TXT", 0, handle));
  EXPECT_TRUE(dos_close(dos, handle));
  EXPECT_TRUE(dos_make_directory(dos, "C:\\NOTES.TXT"));
  EXPECT_EQ(found_names(*machine, "C:\\ALPHAO~1.TXT"), std::vector<std::string>{"ALPHAO~1.TXT"});
  EXPECT_EQ(found_names(*machine, "C:\\NOTES.TXT", 0x10), std::vector<std::string>{"NOTES.TXT"});
  EXPECT_TRUE(host_exists(dir.path + "/ALPHAO~1.TXT"));
  EXPECT_TRUE(host_exists(dir.path + "/NOTES.TXT"));
}

TEST(DosNames, AnAliasStaysWithItsHostNameWhenAnotherProgramReplacesTheFile) {
  TempDir dir;
  write_host_file(dir.path + "/Long Name B.txt", "Long Name B.txt");
  auto machine = start_machine(drive_config(dir.path));
  ASSERT_EQ(alias_of(*machine, dir, "Long Name B.txt"), "LONGNA~1.TXT");
  write_host_file(dir.path + "/Long Name A.txt", "Long Name A.txt");
  write_host_file(dir.path + "/saving", "Long Name B.txt");
  rename((dir.path + "/saving").c_str(), (dir.path + "/Long Name B.txt").c_str());  // a new file under the old name
  EXPECT_EQ(alias_of(*machine, dir, "Long Name B.txt"), "LONGNA~1.TXT");
  EXPECT_EQ(alias_of(*machine, dir, "Long Name A.txt"), "LONGNA~2.TXT");
}

TEST(DosNames, LookupsAreCaseBlind) {
  TempDir dir;
  write_host_file(dir.path + "/Annual Report.docx", "x");
  write_host_file(dir.path + "/caf\xC3\xA9.txt", "y");
  auto machine = start_machine(drive_config(dir.path));
  EXPECT_EQ(found_names(*machine, "c:\\annual~1.doc"), std::vector<std::string>{"ANNUAL~1.DOC"});
  EXPECT_EQ(found_names(*machine, "c:\\caf\x82.txt"), std::vector<std::string>{"CAF\x90.TXT"});
}

TEST(DosNames, ValidityAndPatterns) {
  EXPECT_TRUE(is_valid_dos_name("COMMAND.COM"));
  EXPECT_TRUE(is_valid_dos_name("A~1"));
  for (const char* bad : {"", "TOOLONGNAME", "A.TOOL", "A B", "A.", ".A", "A.B.C", "a", "NUL", "COM3.TXT", "A+B"})
    EXPECT_FALSE(is_valid_dos_name(bad)) << bad;
  NamePattern pattern;
  ASSERT_TRUE(make_pattern("*.C?M", pattern));
  EXPECT_TRUE(pattern_matches(pattern, "COMMAND.COM"));
  EXPECT_TRUE(pattern_matches(pattern, "X.CAM"));
  EXPECT_FALSE(pattern_matches(pattern, "X.CM"));  // "?" stands for one character or a blank, not for none
  EXPECT_FALSE(pattern_matches(pattern, "COMMAND"));
  ASSERT_TRUE(make_pattern("????????.???", pattern));
  EXPECT_TRUE(pattern_matches(pattern, ".."));
  EXPECT_TRUE(pattern_matches(pattern, "README"));
  ASSERT_TRUE(make_pattern("READ*", pattern));
  EXPECT_TRUE(pattern_matches(pattern, "README"));
  EXPECT_FALSE(pattern_matches(pattern, "README.TXT"));
  EXPECT_FALSE(make_pattern("TOOLONGNAME", pattern));
}
