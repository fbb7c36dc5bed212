// A file 3Ch makes has no name until it is whole: unnamed where the file
// system has such files, else a named temporary; and it is no wider than its source.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/dos/dos_fixture.h"
#include "platform/dos/host.h"
#include "platform/dos/replace.h"

namespace {

enum class Making { unnamed, named, linked_through_proc };

// A kernel or file system without O_TMPFILE, as vfat, exFAT and NFS are.
void without_unnamed_files(DosMachine& machine) {
  machine.dos.host->calls.openat = [](int dir, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return ::openat(dir, path, flags, mode);
  };
}

// A kernel before Linux 6.10, which links an unnamed file by its descriptor
// for a privileged process only: the link goes through /proc.
void linking_by_descriptor_refused(DosMachine& machine) {
  machine.dos.host->calls.linkat = [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if ((flags & AT_EMPTY_PATH) != 0) {
      errno = ENOENT;
      return -1;
    }
    return ::linkat(from_dir, from, to_dir, to, flags);
  };
}

std::unique_ptr<DosMachine> machine_making(Making making, const std::string& dir) {
  auto machine = start_machine(drive_config(dir));
  if (making == Making::named) without_unnamed_files(*machine);
  if (making == Making::linked_through_proc) linking_by_descriptor_refused(*machine);
  return machine;
}

bool write_text(DosMachine& machine, uint16_t handle, const std::string& text) {
  uint16_t moved = 0;
  return dos_write(machine.dos, handle, text.data(), static_cast<uint16_t>(text.size()), moved) && moved == text.size();
}

bool is_partial(const std::string& name) { return name.rfind(kPartialPrefix, 0) == 0 && name.size() == 25; }

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

// While it is written, a new file is under no name (unnamed) or only under a
// partial name, and no listing finds it; at its close it gets its name, whole.
// A name another program takes meanwhile fails the close and stays theirs,
// with nothing of the copy left. Where the kernel refuses to link by
// descriptor, the refusal is no failure: only a name taken is.
TEST(CreatedFiles, ANewFileHasNoNameUntilItsClose) {
  for (Making making : {Making::unnamed, Making::named, Making::linked_through_proc}) {
    for (bool taken : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(making) << (taken ? " taken" : ""));
      TempDir dir;
      auto machine = machine_making(making, dir.path);
      uint16_t out = 0;
      ASSERT_TRUE(dos_create(machine->dos, "C:\\NEW.TXT", 0, out));
      EXPECT_TRUE(write_text(*machine, out, "whole"));
      std::vector<std::string> meanwhile = host_names(dir.path);
      if (making != Making::named) EXPECT_TRUE(meanwhile.empty());
      else EXPECT_TRUE(meanwhile.size() == 1 && is_partial(meanwhile[0])) << meanwhile.size();
      std::vector<std::string> listed = found_names(*machine, "C:\\*.*");
      EXPECT_TRUE(std::find(listed.begin(), listed.end(), "NEW.TXT") == listed.end());
      if (taken) write_host_file(dir.path + "/NEW.TXT", "theirs");
      EXPECT_EQ(dos_close(machine->dos, out), !taken);
      if (making == Making::linked_through_proc) {
        const HostFailure& failure = dos_last_host_failure(machine->dos);
        EXPECT_EQ(failure.happened ? failure.error : 0, taken ? EEXIST : 0) << failure.host_call;
      }
      EXPECT_EQ(host_names(dir.path), std::vector<std::string>{"NEW.TXT"});
      EXPECT_EQ(read_host_file(dir.path + "/NEW.TXT"), taken ? "theirs" : "whole");
      EXPECT_EQ(found_names(*machine, "C:\\*.*"), std::vector<std::string>{"NEW.TXT"});
    }
  }
}

// A replace without unnamed files writes a partial file beside the old one,
// which stays whole until the close renames the copy over it; a copy that
// fails and Ctrl-C leave neither the partial file nor any change.
TEST(CreatedFiles, AReplaceThroughANamedTemporaryKeepsTheOldFileUntilTheClose) {
  enum End { kWhole, kShortWrite, kBreak };
  for (End end : {kWhole, kShortWrite, kBreak}) {
    SCOPED_TRACE(end);
    TempDir dir;
    write_host_file(dir.path + "/OLD.TXT", "old");
    auto machine = machine_making(Making::named, dir.path);
    uint16_t out = 0;
    ASSERT_TRUE(dos_create(machine->dos, "C:\\OLD.TXT", 0, out));
    if (end == kShortWrite) dos_inject_fault(machine->dos, {.call = DosCall::write, .short_move = true});
    write_text(*machine, out, "new");
    EXPECT_EQ(read_host_file(dir.path + "/OLD.TXT"), "old");
    EXPECT_EQ(host_names(dir.path).size(), 2u);
    if (end == kBreak) {
      machine->console.break_pending = true;
      EXPECT_THROW(dos_close(machine->dos, out), ProgramEnded);
    } else {
      EXPECT_EQ(dos_close(machine->dos, out), end == kWhole);
    }
    EXPECT_EQ(host_names(dir.path), std::vector<std::string>{"OLD.TXT"});
    EXPECT_EQ(read_host_file(dir.path + "/OLD.TXT"), end == kWhole ? "new" : "old");
  }
}

// A new copy takes its source's permission bits and owner write, under the
// umask, whichever way it is made: a private file stays private.
TEST(CreatedFiles, ACopyIsNoWiderThanItsSource) {
  mode_t mask = current_umask();
  struct Case {
    mode_t source;
    mode_t copy;
  } cases[] = {{0600, 0600}, {0400, 0600}, {0755, 0755 & ~mask}, {0640, 0640 & ~mask}, {0666, 0666 & ~mask}};
  for (Making making : {Making::unnamed, Making::named}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::oct << c.source << (making == Making::named ? " named" : ""));
      TempDir dir;
      mkdir((dir.path + "/SAVE").c_str(), 0755);
      write_host_file(dir.path + "/id_rsa", "secret");
      chmod((dir.path + "/id_rsa").c_str(), c.source);
      auto machine = machine_making(making, dir.path);
      uint16_t in = 0, out = 0;
      ASSERT_TRUE(dos_open(machine->dos, "C:\\ID_RSA", 0, in));
      ASSERT_TRUE(dos_create(machine->dos, "C:\\SAVE\\ID_RSA", 0, out));
      EXPECT_TRUE(write_text(*machine, out, "secret"));
      dos_close(machine->dos, in);
      EXPECT_TRUE(dos_close(machine->dos, out));
      struct stat st;
      ASSERT_EQ(stat((dir.path + "/SAVE/id_rsa").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.copy);
    }
  }
}

// Without unnamed files, a kill while a copy runs leaves its partial file
// under the name the README gives it, and nothing else: an old file it was
// to replace is whole, and no partial file stands under a user's name.
TEST(CreatedFiles, AKillWithoutUnnamedFilesLeavesOnlyAPartialFile) {
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "a replace" : "a new name");
    TempDir dir;
    if (replace) write_host_file(dir.path + "/OLD.TXT", "old");
    pid_t child = fork();
    if (child == 0) {
      auto machine = machine_making(Making::named, dir.path);
      uint16_t out = 0;
      if (dos_create(machine->dos, "C:\\OLD.TXT", 0, out) && write_text(*machine, out, "half")) raise(SIGKILL);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<std::string> left = host_names(dir.path);
    ASSERT_EQ(left.size(), replace ? 2u : 1u);
    EXPECT_TRUE(is_partial(left.front())) << left.front();  // "." sorts before "O"
    EXPECT_EQ(read_host_file(dir.path + "/" + left.front()), "half");
    if (replace) {
      EXPECT_EQ(read_host_file(dir.path + "/OLD.TXT"), "old");
    }
  }
}
