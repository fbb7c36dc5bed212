// The status line's totals are kept from a window's reading and changed by each
// mark, unmark and removal; every command that changes the list or its marks
// must leave the figures a count over the whole list gives.
#include <gtest/gtest.h>

#include <string>

#include "core/keyboard.h"
#include "testing/harness.h"

namespace {

constexpr int kF9 = function_key(9);

// C:\WORK on 512-byte clusters, where totals count half K and round up once:
// . .. A.TXT B.TXT C.TXT (1 byte each, half a K) D.TXT (600 bytes, 1 K)
// E.TXT (1,100 bytes, 1.5 K): 4 K in all.
void make_work(const HostTree& tree) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) make_file(tree, std::string("work/") + name, 1);
  make_file(tree, "work/d.txt", 600);
  make_file(tree, "work/e.txt", 1100);
}

// The left window's status line after `keys` in a fresh C:\WORK, up to its second figure's label
// and the figure when it is the marked total (the disk left moves with deletes).
std::string status_after(std::vector<int> keys) {
  HostTree tree;
  make_work(tree);
  keys.push_back('Q');
  RunSetup setup{.start = "work"};
  setup.cluster = 512;
  auto machine = program_machine(tree, setup);
  EXPECT_EQ(run_keys(*machine, keys), 0);
  std::string row = row_text(last_screen(*machine), 22, 1, 37);
  return row.find("marked:") != std::string::npos ? row : row.substr(0, 31);
}

}  // namespace

TEST(KeptTotals, MarksRedrawsDeletesAndReadingsShowTheCountedFigures) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* status;
  };
  const std::vector<int> marked_ab = at_entry(3, {kF9, kF9, kF9, kKeyUp, kF9});
  auto then = [&marked_ab](std::vector<int> more) {
    std::vector<int> keys = marked_ab;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  for (const Case& c : {
           Case{"nothing marked", {}, "dir. size:    4K     disk left:"},
           Case{"A marked: half a K rounds up", at_entry(3, {kF9}), "dir. size:    4K        marked:    1K"},
           Case{"A and B: one K", at_entry(3, {kF9, kF9}), "dir. size:    4K        marked:    1K"},
           Case{"A, B and C", at_entry(3, {kF9, kF9, kF9}), "dir. size:    4K        marked:    2K"},
           Case{"C unmarked again", marked_ab, "dir. size:    4K        marked:    1K"},
           Case{"a full redraw", then({shift_function_key(1)}), "dir. size:    4K        marked:    1K"},
           Case{"a sort by size", then({function_key(7), shift_function_key(1)}), "dir. size:    4K        marked:    1K"},
           Case{"the marked files deleted", then({'D', 'M', 'Y'}), "dir. size:    3K     disk left:"},
           Case{"E marked after the delete", then({'D', 'M', 'Y', kKeyCtrlEnd, kF9}), "dir. size:    3K        marked:    2K"},
           Case{"the current file deleted", then({kKeyDown, 'D', 'C', 'Y'}), "dir. size:    3K        marked:    1K"},
           Case{"the directory read again", then(key_script({function_key(5), "C:\\WORK\r"})), "dir. size:    4K     disk left:"},
       })
    EXPECT_EQ(status_after(c.keys), c.status) << c.what;
}
