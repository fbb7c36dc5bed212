#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"
#include "platform/host_tools.h"

namespace {

// What a table says of its directory, name for name: host name to DOS name,
// a reserved one marked with "*".
using Names = std::map<std::string, std::string>;

Names names_of(const NameTable& table) {
  Names names;
  for (const NameEntry& entry : table.entries)
    if (!host_of(table, entry).empty()) names[host_of(table, entry)] = dos_of(table, entry) + (entry.gone ? "*" : "");
  return names;
}

// The DOS names the steps may act on: all but the two directories they play in.
std::vector<std::string> live_dos_names(const NameTable& table) {
  std::vector<std::string> names;
  for (const NameEntry& entry : table.entries)
    if (NameText host = host_of(table, entry); !host.empty() && !entry.gone && host != "sub" && host != "src")
      names.push_back(dos_of(table, entry));
  std::sort(names.begin(), names.end());
  return names;
}

// Another program's change: the directory gets a modification time of its
// own, which no change of the layer's can have, so that the tables see it.
void touch_directory(const std::string& dir, int64_t& stamp) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {++stamp, 0}};
  utimensat(AT_FDCWD, dir.c_str(), times, 0);
}

const char* const kLongNames[] = {"Long name 01.txt", "Long name 02.txt", "Long name 03.txt", "Long name 04.txt",
                                  "Annual Report.docx", "Annual Budget.docx", "readme.md", "README.MD",
                                  "plain.txt", "Mixed Case.Text", "caf\xC3\xA9 menu.txt", "x86_64-linux-gnu"};

struct Playing {
  TempDir dir;
  std::unique_ptr<DosMachine> machine;
  std::vector<Names> after_each_step;  // the root's names, then the sub-directory's
};

// Plays one long sequence of the layer's own creates, copies, deletes,
// renames, moves and directory changes, mixed with another program's changes
// and with listings. With `read_after_each`, the tables leave the layer's own
// changes to a fresh reading of both directories after every step.
void play(Playing& run, bool read_after_each) {
  const std::string root = run.dir.path, sub = root + "/sub", src = root + "/src";
  mkdir(sub.c_str(), 0755);
  mkdir(src.c_str(), 0755);
  for (const char* name : kLongNames) write_host_file(src + "/" + name, name);
  run.machine = start_machine(drive_config(root));
  ASSERT_TRUE(run.machine);
  DosServices& dos = run.machine->dos;
  NameTables& tables = dos.host->names;
  tables.keep_own_changes = !read_after_each;
  std::vector<std::string> sources = found_names(*run.machine, "C:\\SRC\\*.*", 0);
  std::sort(sources.begin(), sources.end());  // a listing's order follows creation times, which differ run to run
  std::mt19937 random(2027);
  int64_t stamp = 1000;
  auto pick = [&](const std::vector<std::string>& from) { return from.empty() ? std::string("NONE") : from[random() % from.size()]; };
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string& dir = random() % 3 == 0 ? sub : root;
    std::string dos_dir = dir == sub ? "C:\\SUB\\" : "C:\\";
    std::map<std::string, uint32_t> readings;
    for (const std::string& each : {root, sub}) readings[each] = directory_names(tables, each, false)->readings;
    NameTable* table = directory_names(tables, dir, false);
    uint16_t handle = 0, source = 0, moved = 0;
    int kind = static_cast<int>(random() % 10);
    switch (kind) {
      case 0:  // a new file, or one replacing the file of that name
        if (dos_create(dos, (dos_dir + "F" + std::to_string(random() % 30) + ".TXT").c_str(), 0, handle)) {
          dos_write(dos, handle, "x", 1, moved);
          dos_close(dos, handle);
        }
        break;
      case 1: {  // a copy, which keeps its source's long host name
        std::string name = pick(sources);
        if (dos_open(dos, ("C:\\SRC\\" + name).c_str(), 0, source)) {
          if (dos_create(dos, (dos_dir + name).c_str(), 0, handle)) dos_close(dos, handle);
          dos_close(dos, source);
        }
        break;
      }
      case 2:
        dos_delete(dos, (dos_dir + pick(live_dos_names(*table))).c_str());
        break;
      case 3:
        dos_rename(dos, (dos_dir + pick(live_dos_names(*table))).c_str(),
                   (dos_dir + "R" + std::to_string(random() % 30) + ".TXT").c_str());
        break;
      case 4: {  // a move between the two directories, which keeps the long name
        std::string name = pick(live_dos_names(*table));
        dos_rename(dos, (dos_dir + name).c_str(), ((dir == sub ? "C:\\" : "C:\\SUB\\") + name).c_str());
        break;
      }
      case 5: {
        std::string name = dos_dir + "D" + std::to_string(random() % 4);
        if (!dos_make_directory(dos, name.c_str())) dos_remove_directory(dos, name.c_str());
        break;
      }
      case 6:
        write_host_file(dir + "/" + pick({std::begin(kLongNames), std::end(kLongNames)}), "outside");
        touch_directory(dir, stamp);
        break;
      case 7: {
        std::vector<std::string> present = host_names(dir);
        std::erase_if(present, [](const std::string& name) { return name == "sub" || name == "src"; });
        std::string name = pick(present);
        if (unlink((dir + "/" + name).c_str()) == 0 || rename((dir + "/" + name).c_str(), (dir + "/Renamed " + name).c_str()) == 0)
          touch_directory(dir, stamp);
        break;
      }
      default:
        found_names(*run.machine, dos_dir + "*.*");
        break;
    }
    if (kind <= 5 && !read_after_each) {
      // The layer's own change never causes a reading, in either directory.
      for (const std::string& each : {root, sub}) EXPECT_EQ(directory_names(tables, each, false)->readings, readings[each]);
    }
    for (const std::string& each : {root, sub}) {
      NameTable* now = directory_names(tables, each, read_after_each);
      ASSERT_NE(now, nullptr);
      run.after_each_step.push_back(names_of(*now));
    }
  }
}

}  // namespace

// A table kept in place through the layer's own changes names every entry as
// the table read afresh after each change names it, name for name, reserved
// names included; and none of those changes reads the directory.
TEST(OwnChanges, TablesKeptInPlaceNameAsAFreshReadingAfterEachChange) {
  Playing kept, read_again;
  play(kept, false);
  play(read_again, true);
  ASSERT_EQ(kept.after_each_step.size(), read_again.after_each_step.size());
  for (size_t i = 0; i < kept.after_each_step.size(); ++i)
    ASSERT_EQ(kept.after_each_step[i], read_again.after_each_step[i]) << "step " << i / 2 << (i % 2 ? " sub" : " root");
  EXPECT_GT(kept.after_each_step.back().size(), 10u);
}

// A file the layer renames, moves or copies lists in its new directory by its
// creation time, where a program reading that directory for the first time
// lists it: after the older files, although its name sorts first.
TEST(OwnChanges, AnEntryMadeByTheLayerListsInItsCreationOrder) {
  enum Change { kRename, kMove, kCopy };
  for (Change change : {kRename, kMove, kCopy}) {
    SCOPED_TRACE(change);
    TempDir dir;
    const std::string sub = dir.path + "/SUB";
    mkdir(sub.c_str(), 0755);
    for (const std::string& made : {sub + "/FIRST.TXT", sub + "/SECOND.TXT", dir.path + "/ALPHA.TXT"}) {
      write_host_file(made, "bytes");
      wait_past_creation_of(made);
    }
    auto machine = start_machine(drive_config(dir.path));
    DosServices& dos = machine->dos;
    ASSERT_EQ(found_names(*machine, "C:\\SUB\\*.*", 0), (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT"}));
    ASSERT_EQ(found_names(*machine, "C:\\*.*", 0), std::vector<std::string>{"ALPHA.TXT"});
    std::vector<std::string> want = {"FIRST.TXT", "SECOND.TXT", "ALPHA.TXT"};
    if (change == kRename) {
      ASSERT_TRUE(dos_rename(dos, "C:\\SUB\\SECOND.TXT", "C:\\SUB\\ANOTHER.TXT"));
      want = {"FIRST.TXT", "ANOTHER.TXT"};
    } else if (change == kMove) {
      ASSERT_TRUE(dos_rename(dos, "C:\\ALPHA.TXT", "C:\\SUB\\ALPHA.TXT"));
    } else {
      ASSERT_TRUE(copy_through(*machine, "C:\\ALPHA.TXT", "C:\\SUB\\ALPHA.TXT"));
    }
    EXPECT_EQ(found_names(*machine, "C:\\SUB\\*.*", 0), want);
    auto fresh = start_machine(drive_config(dir.path));
    EXPECT_EQ(found_names(*fresh, "C:\\SUB\\*.*", 0), want);
  }
}
