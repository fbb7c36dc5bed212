#include "platform/terminal/host_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// 2026-05-20 14:03:07 in UTC, the time zone of these tests.
constexpr int64_t kStamp = 1779285787;

class HostLine : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz != nullptr ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

HostEntry file(const std::string& path, uint64_t size) { return HostEntry{path, false, size, kStamp}; }

TEST_F(HostLine, PathSizeInBytesAndTimeToTheSecond) {
  struct Case {
    HostEntry entry;
    const char* line;
  };
  const Case cases[] = {
      {file("/home/ann/My Projects/Annual Report 2026.docx", 48213),
       "/home/ann/My Projects/Annual Report 2026.docx  48,213 bytes  2026-05-20 14:03:07"},
      {file("/a", 1), "/a  1 byte  2026-05-20 14:03:07"},
      {file("/a", 1234567890123), "/a  1,234,567,890,123 bytes  2026-05-20 14:03:07"},
      {HostEntry{"/home/ann", true, 4096, kStamp}, "/home/ann  directory  2026-05-20 14:03:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_line_text(c.entry, 100, true), c.line);
}

TEST_F(HostLine, ALongPathIsCutAtItsLeft) {
  std::string deep = "/srv";
  for (int i = 0; i < 12; ++i) deep += "/level" + std::to_string(i);
  deep += "/notes.txt";
  std::string line = host_line_text(file(deep, 5), 80, true);
  EXPECT_EQ(line.size(), 80u) << line;
  EXPECT_EQ(line.substr(0, 3), "...");
  EXPECT_NE(line.find("/level11/notes.txt  5 bytes  2026-05-20 14:03:07"), std::string::npos) << line;
  // A wider terminal shows more of it.
  EXPECT_GT(host_line_text(file(deep, 5), 120, true).find("/level11"), line.find("/level11"));
}

// Nothing of a name reaches the terminal raw: no control byte, no broken UTF-8.
TEST_F(HostLine, ControlBytesAndWhatIsNoUtf8AreEscaped) {
  struct Case {
    const char* path;
    bool unicode;
    const char* shown;
  };
  const Case cases[] = {
      {"/tmp/evil\033[2Jname", true, "/tmp/evil\\x1B[2Jname"},
      {"/tmp/tab\there\x7F", true, "/tmp/tab\\x09here\\x7F"},
      {"/tmp/bad\xFF\xC3", true, "/tmp/bad\\xFF\\xC3"},
      {"/tmp/overlong\xC0\xAF", true, "/tmp/overlong\\xC0\\xAF"},
      {"/tmp/c1\xC2\x9B", true, "/tmp/c1\\xC2\\x9B"},  // the 8-bit CSI
      {"/tmp/caf\xC3\xA9", false, "/tmp/caf\\xC3\\xA9"},
      // Bidirectional controls would reorder the line: U+202E, U+2066, U+200F, U+061C, the ends of their ranges.
      {"/tmp/gpj.\xE2\x80\xAE" "exe", true, "/tmp/gpj.\\xE2\\x80\\xAEexe"},
      {"/tmp/\xE2\x81\xA6" "a\xE2\x80\x8F\xD8\x9C", true, "/tmp/\\xE2\\x81\\xA6a\\xE2\\x80\\x8F\\xD8\\x9C"},
      {"/tmp/\xE2\x80\xAA" "b\xE2\x81\xA9", true, "/tmp/\\xE2\\x80\\xAAb\\xE2\\x81\\xA9"},  // U+202A, U+2069
  };
  for (const Case& c : cases)
    EXPECT_EQ(host_line_text(file(c.path, 0), 100, c.unicode), std::string(c.shown) + "  0 bytes  2026-05-20 14:03:07");
}

TEST_F(HostLine, UnicodeNamesCountTheirColumns) {
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = before != nullptr ? before : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_EQ(host_line_text(file("/tmp/caf\xC3\xA9", 2), 100, true), "/tmp/caf\xC3\xA9  2 bytes  2026-05-20 14:03:07");
  // Wide characters take two columns each: the cut leaves 80 columns, not 80 characters.
  std::string wide = "/tmp/";
  for (int i = 0; i < 40; ++i) wide += "\xE6\x97\xA5";  // U+65E5, two columns
  std::string line = host_line_text(file(wide, 2), 80, true);
  EXPECT_EQ(line.substr(0, 3), "...");
  const size_t tail = std::string("  2 bytes  2026-05-20 14:03:07").size();
  size_t columns = 3 + (line.size() - 3 - tail) / 3 * 2 + tail;
  EXPECT_LE(columns, 80u) << line;
  EXPECT_GE(columns, 79u) << line;  // a wide character that would pass the edge is left out whole
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
