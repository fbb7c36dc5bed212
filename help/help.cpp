#include "help/help.h"

#include "core/main_loop.h"
#include "core/program.h"

const char* const kMakerLine = "Made by the Brimstave Workshop";

namespace {

// The program's title on the right window while it has no directory.
constexpr char kProductTitle[] = "B.EXE Brimstave vs 3.52";

constexpr int kHelpLines = 19;

const char* const kHelpText[kHelpLines] = {
    " F1   Help/Dir flip left window",
    " F2   Help/Dir flip right window",
    " F3   Display sub directory on left",
    " F4   Display sub directory on right",
    " F5   Prompt for new path for left",
    " F6   Prompt for new path for right",
    " F7   Sort current window by name",
    " F8   Sort current window by ext",
    " F9   Mark/Unmark current entry",
    " F10  Make a new directory",
    "           Shift Commands",
    "SF3   Hide          SF4  Unhide",
    "SF5   Protect       SF6  Unprotect",
    "SF7   Sort by size  SF8  Sort by date",
    " Use cursor keys to move the cursor",
    " Cursor left/right switch windows",
    " Use tab back-tab or space to select",
    "   the desired command.",
    " <CR> Execute selected command",
};

struct NoticeLine {
  int row;
  const char* text;
};

const NoticeLine kNoticeText[] = {
    {4, "  If you are using this program"},
    {5, "   and find it to be of value,"},
    {7, "      will be appreciated."},
    // Where a user reaches the project: its name and the manual to read.
    {9, "          The Brimstave project"},
    {10, "          Manual: man brimstave"},
    {11, "          Keys:   brimstave --help"},
    {14, "    Please copy this program"},
    {15, "    and share it with others."},
    {18, "       Press <F2> for help"},
};

// The help text from row 1; in a window whose two-line title leaves only 19
// rows it starts on row 0, so that every line shows inside the frame.
void write_help_text(Program& program, int w) {
  const ScreenWindow& screen = screen_window(program, w);
  int first_row = screen.inner_bottom - screen.inner_top + 1 > kHelpLines ? 1 : 0;
  scroll_up(program, w, 0);
  for (int line = 0; line < kHelpLines; ++line) help_line(program, w, first_row + line, kHelpText[line]);
}

}  // namespace

void write_product_frame(Program& program) {
  window_record(program, 2).last_row = static_cast<int16_t>(put_title(program, 2, kProductTitle, kReverse));
  put_title(program, kRightWindow, kMakerLine, kReverse, kWindowBottomRow);
}

void help_line(Program& program, int window, int row, const char* text) {
  move_cursor(program, window, row, 0);
  put_text(program, window, text, kBright);
}

void show_notice(Program& program) {
  for (const NoticeLine& line : kNoticeText) help_line(program, 2, line.row, line.text);
}

void help_flip(Program& program, int window) {
  int n = window;
  int current = program.windows.current_window;
  DirWindow& other = other_window_record(program);
  if (n == current) {
    if (other.content == kHelp) {
      if (other.entries == 0) return;
      restore_listing(program, other_window(current));
      program.windows.current_window = other_window(current);
    } else if (other.content == kNotice) {
      n = other_window(current);
    }
  }
  DirWindow& target = window_record(program, n);
  if (target.content == kHelp) {
    restore_listing(program, n);
    return;
  }
  write_help_text(program, n);
  target.content = kHelp;
  if (n == program.windows.current_window) program.windows.current_window = other_window(n);
}
