#include "platform/dos/name_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_fixture.h"
#include "platform/host_tools.h"

namespace {

// The DOS name a first listing of `dir` gives host name `host`.
std::string listed_name(const std::string& dir, const std::string& host) {
  NameTables tables;
  NameTable* table = directory_names(tables, dir, true);
  if (table == nullptr) return "(unread)";
  auto found = table->by_host.find(host);
  return found == table->by_host.end() ? "(none)" : dos_of(*table, table->entries[found->second]);
}

}  // namespace

// A host name that is its own 8.3 form is named without a listing unless an
// entry of another spelling of that form comes first (the exact upper case,
// then byte order: capitals before small letters); an alias needs the listing.
TEST(NameTable, AnOwnFormIsNamedWithoutAListingAsAListingWouldNameIt) {
  struct Case {
    std::vector<const char*> entries;
    const char* asked;
    const char* dos;
    bool listed;
  };
  const Case cases[] = {
      {{"bash", "zsh", "bashful"}, "bash", "BASH", false},
      {{"SH", "sh"}, "SH", "SH", false},           // the exact upper case comes first whatever else is there
      {{"SH", "sh"}, "sh", "SH~1", true},
      {{"Bash", "bash"}, "Bash", "BASH", false},   // "bash" comes after "Bash": looked up, it changes nothing
      {{"Bash", "bash"}, "bash", "BASH~1", true},
      {{"basH", "bash"}, "bash", "BASH~1", true},
      {{"README.md", "readme.md"}, "readme.md", "README~1.MD", true},
      {{"caf\xC3\xA9"}, "caf\xC3\xA9", "CAF\x90", false},  // é folds to É (90h): CAFÉ and CAFé are looked up
      {{"CAF\xC3\x89", "caf\xC3\xA9"}, "caf\xC3\xA9", "CAF\x90~1", true},
      {{"bash5.1-static"}, "bash5.1-static", "BASH5~1.1-S", true},
      {{"con"}, "con", "CON~1", true},  // a device name is no valid 8.3 name
      {{"bash"}, "zsh", "", true},      // no such entry
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : c.entries) write_host_file(dir.path + "/" + name, name);
    NameTables tables;
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(dos_name_of(tables, dir.path, c.asked), c.dos);
    EXPECT_EQ(directory_listed(tables, dir.path), c.listed);
    if (*c.dos != '\0') {
      EXPECT_EQ(listed_name(dir.path, c.asked), c.dos);
    }
  }
}

// A hard link under a case variant, and a file system that ignores case, look
// alike to a look-up: either way the directory is listed.
TEST(NameTable, AnEntryOfTheSameInodeUnderAnotherSpellingIsListed) {
  TempDir dir;
  write_host_file(dir.path + "/bash", "");
  ASSERT_EQ(link((dir.path + "/bash").c_str(), (dir.path + "/BASH").c_str()), 0);
  NameTables tables;
  EXPECT_EQ(dos_name_of(tables, dir.path, "bash"), "BASH~1");
  EXPECT_TRUE(directory_listed(tables, dir.path));
}

// Names found without a listing stay when the directory is read: the reading
// names the rest as it would have, in creation order with them.
TEST(NameTable, NamesFoundWithoutAListingStayAndTheReadingNamesTheRest) {
  TempDir dir;
  for (const char* name : {"Bash", "bash", "Long name.txt", "tools"}) {
    write_host_file(dir.path + "/" + name, name);
    wait_past_creation_of(dir.path + "/" + name);
  }
  NameTables tables;
  ASSERT_EQ(dos_name_of(tables, dir.path, "tools"), "TOOLS");
  ASSERT_EQ(dos_name_of(tables, dir.path, "Bash"), "BASH");
  EntryNames entry = find_dos_name(tables, dir.path, "TOOLS");
  ASSERT_FALSE(entry.host.empty());
  EXPECT_EQ(entry.host, "tools");
  EXPECT_FALSE(directory_listed(tables, dir.path));

  NameTables listed;
  NameTable* reading = directory_names(tables, dir.path, false);
  NameTable* first_listing = directory_names(listed, dir.path, true);
  ASSERT_TRUE(reading != nullptr && first_listing != nullptr);
  auto names = [](const NameTable& table) {
    std::vector<std::string> out;
    for (const NameEntry& e : table.entries) out.push_back(host_of(table, e) + "=" + dos_of(table, e));
    return out;
  };
  EXPECT_EQ(names(*reading), names(*first_listing));
  EXPECT_EQ(names(*reading), (std::vector<std::string>{"Bash=BASH", "bash=BASH~1", "Long name.txt=LONGNA~1.TXT",
                                                       "tools=TOOLS"}));
}

// A directory that may be searched but not read has no names, as a listing finds none.
TEST(NameTable, ADirectoryThatCannotBeReadNamesNothing) {
  TempDir dir;
  write_host_file(dir.path + "/bash", "");
  chmod(dir.path.c_str(), 0311);  // searched but not read, by its owner as by others
  int status = exit_status_as_nobody([&] {
    NameTables tables;
    return dos_name_of(tables, dir.path, "bash").empty() ? 0 : 1;
  });
  chmod(dir.path.c_str(), 0755);
  if (status < 0) GTEST_SKIP() << "cannot run as a user without permissions here";
  EXPECT_EQ(status, 0);
}
