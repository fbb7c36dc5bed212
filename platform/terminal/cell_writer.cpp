#include "platform/terminal/cell_writer.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/terminal/curses_wide.h"

namespace {

// Runs of a one-column move that are worth sending repeated.
constexpr int kMostRepeats = 8;

bool flag(const char* name) { return tigetflag(name) > 0; }

// The parameter strings of TerminalStrings, numbered for the formatted ones' keys.
enum class Parameterised : uint64_t { cup, hpa, vpa, cuf, cub, setaf, setab, sgr };

const std::string& text_of(const TerminalStrings& s, Parameterised which) {
  switch (which) {
    case Parameterised::cup: return s.cup;
    case Parameterised::hpa: return s.hpa;
    case Parameterised::vpa: return s.vpa;
    case Parameterised::cuf: return s.cuf;
    case Parameterised::cub: return s.cub;
    case Parameterised::setaf: return s.setaf;
    case Parameterised::setab: return s.setab;
    case Parameterised::sgr: return s.sgr;
  }
  return s.cup;
}

// A parameter string formatted with `first` and `second`, through terminfo the first time only.
const std::string& with(TerminalStrings& s, Parameterised which, int first, int second = 0) {
  uint64_t key = static_cast<uint64_t>(which) << 48 | static_cast<uint64_t>(static_cast<uint16_t>(first)) << 16 |
                 static_cast<uint16_t>(second);
  auto [it, fresh] = s.formatted.try_emplace(key);
  const std::string& capability = text_of(s, which);
  if (fresh && !capability.empty()) {
    // sgr takes its nine attributes; `first` holds reverse (1), blink (2) and bold (4).
    const char* text = which == Parameterised::sgr
                           ? tiparm(capability.c_str(), 0, 0, first & 1, (first >> 1) & 1, 0, (first >> 2) & 1, 0, 0, 0)
                           : tiparm(capability.c_str(), first, second);
    if (text != nullptr) it->second = text;
  }
  return it->second;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

void keep_shorter(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

// A move along one row from column `from` to `to`, when the strings offer one.
std::optional<std::string> along_row(TerminalStrings& s, int from, int to) {
  if (from == to) return std::string();
  std::optional<std::string> best;
  if (!s.hpa.empty()) keep_shorter(best, with(s, Parameterised::hpa, to));
  int steps = to > from ? to - from : from - to;
  const std::string& one = to > from ? s.cuf1 : s.cub1;
  const std::string& many = to > from ? s.cuf : s.cub;
  if (!one.empty() && steps <= kMostRepeats) keep_shorter(best, repeated(one, steps));
  if (!many.empty()) keep_shorter(best, with(s, to > from ? Parameterised::cuf : Parameterised::cub, steps));
  if (to < from && !s.cr.empty()) {
    std::optional<std::string> rest = along_row(s, 0, to);
    if (rest) keep_shorter(best, s.cr + *rest);
  }
  return best;
}

}  // namespace

std::string terminal_string(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  // Padding ("$<5>") is for terminals that need time: the bytes go out raw.
  std::string text;
  for (const char* c = s; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = c + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        c = end;
        continue;
      }
    }
    text += *c;
  }
  return text;
}

void write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

TerminalStrings terminal_strings() {
  TerminalStrings s;
  s.cup = terminal_string("cup");
  s.hpa = terminal_string("hpa");
  s.vpa = terminal_string("vpa");
  s.cuf = terminal_string("cuf");
  s.cub = terminal_string("cub");
  s.cuf1 = terminal_string("cuf1");
  s.cud1 = terminal_string("cud1");
  s.cub1 = terminal_string("cub1");
  s.cr = terminal_string("cr");
  s.el = terminal_string("el");
  s.setaf = terminal_string("setaf");
  s.setab = terminal_string("setab");
  s.op = terminal_string("op");
  s.sgr0 = terminal_string("sgr0");
  s.sgr = terminal_string("sgr");
  s.bold = terminal_string("bold");
  s.reverse = terminal_string("rev");
  s.blink = terminal_string("blink");
  s.moves_with_attributes = flag("msgr");
  s.margin_wraps = flag("am");
  s.wrap_waits = flag("xenl");
  return s;
}

bool writer_can_draw(const TerminalStrings& s, bool colour) {
  if (s.cup.empty() || s.el.empty() || s.sgr0.empty()) return false;
  if (colour && (s.setaf.empty() || s.setab.empty())) return false;
  return !s.margin_wraps || s.wrap_waits;
}

void move_pen(std::string& out, TerminalStrings& s, TerminalPen& pen, int row, int column) {
  if (pen.cursor_known && pen.row == row && pen.column == column) return;
  if (!s.moves_with_attributes) reset_pen(out, s, pen);
  std::optional<std::string> best = with(s, Parameterised::cup, row, column);
  if (pen.cursor_known) {
    if (pen.row == row) {
      std::optional<std::string> along = along_row(s, pen.column, column);
      if (along) keep_shorter(best, *along);
    } else {
      std::optional<std::string> along = along_row(s, pen.column, column);
      if (along && !s.vpa.empty()) keep_shorter(best, with(s, Parameterised::vpa, row) + *along);
      // One row down, as a scrolled listing's rows are written: a line feed
      // where cud1 is one keeps the column, the terminal's output translating
      // no newline (ncurses' nonl), and never scrolls above the bottom row.
      if (along && pen.row + 1 == row && !s.cud1.empty()) keep_shorter(best, s.cud1 + *along);
    }
  }
  out += *best;
  pen.cursor_known = true;
  pen.row = row;
  pen.column = column;
}

void set_pen_look(std::string& out, TerminalStrings& s, TerminalPen& pen, const CellLook& look, bool colour) {
  if (!pen.attributes_known || (pen.bold && !look.bold) || (pen.reverse && !look.reverse) || (pen.blink && !look.blink)) {
    // Only the return to plain attributes turns one off, or sgr, which sets
    // them all at once; either drops the colours too.
    std::string plain_then_on = s.sgr0 + (look.bold ? s.bold : "") + (look.reverse ? s.reverse : "") +
                                (look.blink ? s.blink : "");
    const std::string& whole = with(s, Parameterised::sgr, look.reverse | look.blink << 1 | look.bold << 2);
    bool by_whole = !whole.empty() && whole.size() <= plain_then_on.size();
    out += by_whole ? whole : s.sgr0;
    pen.bold = by_whole && look.bold;
    pen.reverse = by_whole && look.reverse;
    pen.blink = by_whole && look.blink;
    pen.coloured = false;
    pen.attributes_known = true;
  }
  auto turn_on = [&out](bool wanted, bool& on, const std::string& text) {
    if (wanted && !on) out += text;
    on = on || wanted;
  };
  turn_on(look.bold, pen.bold, s.bold);
  turn_on(look.reverse, pen.reverse, s.reverse);
  turn_on(look.blink, pen.blink, s.blink);
  if (!colour) return;
  if (!pen.coloured || pen.foreground != look.foreground) out += with(s, Parameterised::setaf, look.foreground);
  if (!pen.coloured || pen.background != look.background) out += with(s, Parameterised::setab, look.background);
  pen.coloured = true;
  pen.foreground = look.foreground;
  pen.background = look.background;
}

void reset_pen(std::string& out, const TerminalStrings& s, TerminalPen& pen) {
  bool attributes = !pen.attributes_known || pen.bold || pen.reverse || pen.blink;
  if (pen.coloured && !s.op.empty()) out += s.op;
  if (attributes || (pen.coloured && s.op.empty())) out += s.sgr0;
  pen.bold = pen.reverse = pen.blink = pen.coloured = false;
  pen.attributes_known = true;
}

void put_glyph(std::string& out, TerminalStrings& s, TerminalPen& pen, const std::string& text, bool blank,
               const CellLook& look, bool colour, bool exact, int columns) {
  // Without colours a blank is drawn in its own attributes, so that each run
  // of reverse video or bold starts and ends where the screen's does.
  // Blinking stays as it is: some consoles show it as a bright background.
  bool shows_alike = blank && !exact && colour && !look.reverse && !pen.reverse && pen.blink == look.blink &&
                     pen.coloured && pen.background == look.background;
  if (!shows_alike) set_pen_look(out, s, pen, look, colour);
  out += text;
  // In the last column the cursor either wraps or waits to: its place is unsure.
  if (++pen.column >= columns) {
    pen.column = columns - 1;
    pen.cursor_known = !s.margin_wraps;
  }
}
