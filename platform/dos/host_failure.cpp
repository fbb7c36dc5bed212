// Why it failed: the last failed host call kept with the DOS call it was made
// for, and BRIMSTAVE_TRACE's one line for each.
#include <fcntl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/host.h"
#include "platform/utf8.h"

namespace {

// Keeps one record of the latest failed host call and, when a trace file is open, appends a line
// for each failure to it. A failure arrives in note_host_failure, which copies the machine's
// current DOS call, name and key count beside it; host_path_named works out the path to report.
// open_trace sets the descriptor that trace writes to, and the machine's destructor closes it.
// This table is indexed by the DosCall value, so its order must match that enumeration.
constexpr const char* kCallNames[kDosCallKinds] = {
    "11h find first (FCB)",
    "19h current drive",
    "0Eh select drive",
    "36h disk free",
    "39h make directory",
    "3Ah remove directory",
    "3Bh change directory",
    "3Ch create",
    "3Dh open",
    "3Eh close",
    "3Fh read",
    "40h write",
    "41h delete",
    "4300h get attributes",
    "4301h set attributes",
    "47h current directory",
    "4Ah resize memory",
    "4B00h execute",
    "host program",
    "4Eh find first",
    "4Fh find next",
    "56h rename",
    "5701h set file time",
    "standard handle",
    "40h held write",
    "68h commit file",
    "0Dh disk reset",
};

// "2027-01-02 15:40:01.123" in local time.
std::string now_text() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct tm local;
  char stamp[40] = "";
  if (localtime_r(&now.tv_sec, &local) != nullptr) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char millis[8];
  // Whole milliseconds, cut and not rounded: 123987 microseconds give ".123".
  std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(now.tv_usec / 1000));
  return std::string(stamp) + millis;
}

void trace(const DosHost& host, const HostFailure& failure) {
  std::string line = now_text() + " " + dos_call_name(failure.dos_call) + " " + failure.host_call + " " +
                     escaped_controls(failure.host_path) + ": " + std::strerror(failure.error) + "\n";
  // A write may take only part of the line, so the loop goes on from the first byte not yet
  // written.
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(host.trace_fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a trace that cannot be written is no failure of the program's
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// A value at or past kDosCallKinds has no row in the table and reads as "start".
const char* dos_call_name(DosCall call) {
  int kind = static_cast<int>(call);
  return kind < kDosCallKinds ? kCallNames[kind] : "start";
}

std::string host_path_named(const DosHost& host, int dir, const char* path) {
  // A path through /proc names a descriptor's entry: the host path it stands for.
  constexpr char kProc[] = "/proc/self/fd/";
  std::string text = path != nullptr ? path : "";
  if (text == "." && dir != AT_FDCWD) text.clear();  // the directory itself
  // "/proc/self/fd/7/A.TXT" becomes descriptor 7 with "A.TXT" left over; "/proc/self/fd/7" leaves
  // nothing, so the result is where 7 leads.
  if (text.starts_with(kProc)) {
    size_t end = text.find('/', sizeof kProc - 1);
    dir = std::atoi(text.c_str() + sizeof kProc - 1);
    text = end == std::string::npos ? "" : text.substr(end + 1);
  } else if (path != nullptr && (path[0] == '/' || dir == AT_FDCWD)) {
    return text;
  }
  char where[PATH_MAX];
  std::string link = kProc + std::to_string(dir);
  ssize_t n = host.calls.readlinkat(AT_FDCWD, link.c_str(), where, sizeof where - 1);
  // readlinkat writes no terminating zero, hence the explicit length. If it fails, the /proc link
  // itself stands in as the base.
  std::string base = n > 0 ? std::string(where, static_cast<size_t>(n)) : link;
  if (text.empty()) return base;
  return base == "/" ? base + text : base + "/" + text;
}

// Each failure overwrites the one before. The error comes as an argument because the calls made
// here can change errno.
void note_host_failure(DosHost& host, const char* call, const std::string& host_path, int error) {
  HostFailure& failure = host.last_failure;
  failure.happened = true;
  failure.dos_call = host.current_call;
  failure.host_call = call;
  failure.dos_name = host.current_name;
  failure.host_path = host_path;
  failure.error = error;
  failure.keys_read = host.keys_read;
  if (host.trace_fd >= 0) trace(host, failure);
}

bool open_trace(DosHost& host, const std::string& path, std::string& error) {
  // With no path there is no trace: this succeeds and leaves trace_fd as it was.
  if (path.empty()) return true;
  host.trace_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (host.trace_fd >= 0) return true;
  error = "cannot write the trace file " + escaped_controls(path) + ": " + std::strerror(errno);
  return false;
}

DosHost::~DosHost() {
  // Negative descriptors were never opened and are skipped.
  if (trace_fd >= 0) close(trace_fd);
  for (const Drive& drive : drives)
    if (drive.root_fd >= 0) close(drive.root_fd);
}

const HostFailure& dos_last_host_failure(const DosServices& dos) { return dos.host->last_failure; }
uint32_t dos_keys_read(const DosServices& dos) { return dos.host->keys_read; }
