#include <algorithm>
#include <cstdlib>

#include "platform/dos/host.h"
#include "platform/dos/replace.h"

// Every DOS call also offers the screen to the console, which shows it now and
// then, so long work (a copy and its status line) is seen as it goes. Before the
// program has drawn anything the terminal stays untouched.
void dos_check_break(DosServices& dos) {
  if (!dos.host->breaking && dos_break_pending(dos)) dos_break(dos);
}

bool dos_break_pending(DosServices& dos) {
  if (dos.console == nullptr) return false;
  if (dos.video != nullptr && dos.video->writes > 0) dos.console->show_progress(*dos.video);
  return dos.console->break_requested() || dos.host->host_faults.break_arrived;
}

// Until the first key wait the throttle holds the first screen back, so that it
// goes out whole; a listing then read within one call would leave the terminal
// blank meanwhile.
void dos_show_before_listing(DosServices& dos) {
  if (dos.console == nullptr || dos.video == nullptr || dos.video->writes == 0 || dos.host->keys_read > 0) return;
  dos.console->show_before_long_call(*dos.video);
}

// No half-written copy may remain: every file the layer created and still holds
// open goes (an unnamed one by its close; a named temporary, which leaves the
// old file whole; a file being written in place), unless another program has
// put another file in its place.
void dos_break(DosServices& dos) {
  DosHost& host = *dos.host;
  if (dos.break_steps && !host.breaking) {
    std::function<void()> steps = std::move(dos.break_steps);
    dos.break_steps = nullptr;
    host.breaking = true;
    struct Done {
      DosHost& host;
      ~Done() { host.breaking = false; }
    } done{host};
    steps();
  }
  host.waiting_directories.clear();
  begin_call(host);
  for (OpenFile& file : dos.host->files) {
    if (file.fd < 0) continue;
    if (!file.created) write_held(dos, file);
    host_close(*dos.host, file.fd);
    if (file.created) drop_created_file(*dos.host, file);
    file = OpenFile{};
  }
  dos.console->end_program(kExitBreak);
  std::abort();  // end_program does not return
}

bool dos_open_screen(DosServices& dos) { return dos.console == nullptr || dos.console->open_screen(); }

uint8_t dos_read_key(DosServices& dos) {
  DosHost& host = *dos.host;
  if (host.scan_pending) {
    host.scan_pending = false;
    return host.pending_scan;
  }
  KeyPress key = host.waiting_key;
  if (host.key_waiting) {
    host.key_waiting = false;
  } else {
    end_run(host.names);  // the user may act anywhere meanwhile
    if (!dos.console->wait_key(*dos.video, key)) dos_break(dos);
  }
  ++host.keys_read;
  if (key.ch == 0) {
    host.scan_pending = true;
    host.pending_scan = key.scan;
  }
  return key.ch;
}

// Like DOS, 0Bh also looks for Ctrl-C. A key it finds is kept for the next
// 08h, which then returns at once.
bool dos_key_waiting(DosServices& dos) {
  dos_check_break(dos);
  DosHost& host = *dos.host;
  begin_run(host.names);  // only a loop over many files looks between them
  if (host.scan_pending || host.key_waiting) return true;
  bool got = false;
  if (!dos.console->poll_key(*dos.video, host.waiting_key, got)) dos_break(dos);
  host.key_waiting = got;
  return got;
}

void dos_read_line_key(DosServices& dos, KeyPress& key, char* pasted, size_t room) {
  DosHost& host = *dos.host;
  pasted[0] = '\0';
  key = KeyPress{};
  if (host.scan_pending) {
    host.scan_pending = false;
    key.scan = host.pending_scan;
    return;
  }
  if (host.key_waiting) {
    host.key_waiting = false;
    key = host.waiting_key;
    return;
  }
  std::string text;
  end_run(host.names);
  if (!dos.console->wait_line_key(*dos.video, key, text)) dos_break(dos);
  if (text.empty()) return;
  key = KeyPress{};
  size_t length = std::min(text.size(), room - 1);
  text.copy(pasted, length);
  pasted[length] = '\0';
}

// 02h writes to standard output, as DOS does before the screen exists.
void dos_write_char(DosServices& dos, uint8_t ch) {
  dos_check_break(dos);
  dos.console->write_console(ch);
}
